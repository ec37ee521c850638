// The headless back end: no window. Input comes from a script (the format is
// in README.md, "Headless input script") or from a test through the methods
// below; time is a virtual clock (Clock()); tones are recorded (Sound());
// screenshots are PNG (Frame().WriteScreenshot).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/input_script.h"

namespace cardora::platform {

class HeadlessDisplay : public Display {
 public:
  // Mouse present with two buttons; clock at 0; CARDORA_ADAPTER is not read
  // (use SetAdapter).
  HeadlessDisplay();
  ~HeadlessDisplay() override;

  const char* BackEndName() const override { return "headless"; }

  // The virtual clock (every reading moves it on a little; see clock.h).
  VirtualClock& Clock() override { return clock_; }
  // Every tone, bell and tune, recorded.
  RecordedTones& Sound() override { return tones_; }

  // A script to run (replaces any earlier one); commands are delivered as the
  // program takes input, and a close request follows the last.
  void LoadScript(InputScript script);
  // Reads and parses a script file; false (with a message) when it cannot be
  // read or has a bad line.
  bool LoadScriptFile(const std::string& path, std::string& message);
  bool ScriptFinished() const;
  // Screenshots the script asked for that could not be written.
  const std::vector<std::string>& ScriptErrors() const { return script_errors_; }

  // Direct input for tests (delivered at once, not paced).
  bool PushKey(BiosKey key) { return Keyboard().Enqueue(key); }
  // A host key event through the same translation as the window's keyboard.
  bool PushHostKey(const HostKeyEvent& event);
  // Typed text (UTF-8): each character converted to code page 437 and queued;
  // characters code page 437 lacks are dropped. Returns how many were queued.
  int PushText(std::string_view utf8);
  void PushAltAlone() { Keyboard().MarkAltAlone(); }
  void PushAltHeld(bool held) { Keyboard().SetAltHeld(held); }
  void PushMouseMove(int x, int y) { Mouse().HostMoved(x, y); }
  void PushMouseButton(int button_index, bool down) { Mouse().HostButton(button_index, down); }
  // 0 = no mouse (every mouse call does nothing).
  void SetMouseButtons(int buttons) { Mouse().SetButtonsPresent(buttons); }
  void SetAdapter(int adapter_class) { SetAdapterClass(adapter_class); }

  // Frames the display has shown (presented) so far: only frames that
  // differ from the one before count.
  int FramesShown() const { return frames_shown_; }
  // The rows the last frame shown changed.
  const std::vector<RowRun>& LastChangedRows() const { return last_changed_rows_; }

 protected:
  void PumpEvents(bool may_sleep) override;
  void ShowFrame(const std::vector<RowRun>& changed) override {
    ++frames_shown_;
    last_changed_rows_ = changed;
  }
  // Keys and screenshots of the script come here, when the program looks at
  // the keyboard.
  void NoteKeyboardLooked() override;
  void NoteMouseLooked() override { mouse_looked_ = true; }

 private:
  void RunScript();
  static bool WaitsForKeyboardLook(const ScriptCommand& command);
  bool DeliverStep(const ScriptCommand& command);

  VirtualClock clock_;
  RecordedTones tones_;
  int frames_shown_ = 0;
  std::vector<RowRun> last_changed_rows_;
  InputScript script_;
  std::size_t script_position_ = 0;
  bool script_loaded_ = false;
  bool keyboard_looking_ = false;   // RunScript called from a look at the keyboard
  bool delivered_in_poll_ = false;  // the last poll delivered a command
  bool mouse_looked_ = true;
  bool waiting_for_key_ = false;
  bool waiting_for_mouse_ = false;
  bool waiting_for_alt_ = false;
  std::size_t step_ = 0;        // within a command of several events (type, click)
  int polls_since_event_ = 0;   // polls while a delivered event was not taken
  int polls_without_look_ = 0;  // polls while a key waited for a look at the keyboard
  std::vector<std::string> script_errors_;
};

}  // namespace cardora::platform

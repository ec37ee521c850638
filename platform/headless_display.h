// The headless back end: no window. Input comes from a script (the format is
// in README.md, "Headless input script") or from a test through the methods
// below; time is a virtual clock; tones are recorded; screenshots are PNG.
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

  // Every reading advances the virtual clock by 1 / kReadingsPerTick of a
  // tick, so that waits on the clock end.
  static constexpr int kReadingsPerTick = 4;
  int32_t Ticks() override;
  void SetTicks(int32_t ticks);
  void AdvanceTicks(int32_t ticks);
  // The clock without advancing it.
  int32_t PeekTicks() const;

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
  bool PushKey(BiosKey key) { return EnqueueKey(key); }
  // A host key event through the same translation as the window's keyboard.
  bool PushHostKey(const HostKeyEvent& event);
  // Typed text (UTF-8): each character converted to code page 437 and queued;
  // characters code page 437 lacks are dropped. Returns how many were queued.
  int PushText(std::string_view utf8);
  void PushAltAlone() { MarkAltAlone(); }
  void PushAltHeld(bool held) { SetAltHeld(held); }
  void PushMouseMove(int x, int y) { HostMouseMoved(x, y); }
  void PushMouseButton(int button_index, bool down) { HostMouseButton(button_index, down); }
  // 0 = no mouse (every mouse call does nothing).
  void SetMouseButtons(int buttons) { SetMousePresentButtons(buttons); }
  void SetAdapter(int adapter_class) { SetAdapterClass(adapter_class); }

  const std::vector<ToneEvent>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  int FramesShown() const { return frames_shown_; }

 protected:
  void PumpEvents(bool may_sleep) override;
  void ShowFrame() override { ++frames_shown_; }
  void SoundTone(const ToneEvent& tone) override { tones_.push_back(tone); }
  void NoteKeyboardLooked() override { keyboard_looked_ = true; }
  void NoteMouseLooked() override { mouse_looked_ = true; }

 private:
  void RunScript();
  bool DeliverStep(const ScriptCommand& command);

  int64_t readings_ = 0;  // the clock in 1 / kReadingsPerTick ticks
  std::vector<ToneEvent> tones_;
  int frames_shown_ = 0;
  InputScript script_;
  std::size_t script_position_ = 0;
  bool script_loaded_ = false;
  bool keyboard_looked_ = true;
  bool mouse_looked_ = true;
  bool waiting_for_key_ = false;
  bool waiting_for_mouse_ = false;
  bool waiting_for_alt_ = false;
  std::size_t step_ = 0;       // within a command of several events (type, click)
  int polls_since_event_ = 0;  // polls while a delivered event was not taken
  std::vector<std::string> script_errors_;
};

}  // namespace cardora::platform

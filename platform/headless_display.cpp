#include "platform/headless_display.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/host/code_page_437.h"

namespace cardora::platform {

namespace {
// A delivered event that the program does not take within this many polls no
// longer holds the script up (a program that ignores the keyboard must still
// reach the end of the script and its close request).
constexpr int kPatiencePolls = 20000;
}  // namespace

HeadlessDisplay::HeadlessDisplay() {
  Mouse().SetButtonsPresent(2);
}

HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessDisplay::LoadScript(InputScript script) {
  script_ = std::move(script);
  script_position_ = 0;
  step_ = 0;
  script_loaded_ = true;
  waiting_for_key_ = waiting_for_mouse_ = waiting_for_alt_ = false;
}

bool HeadlessDisplay::LoadScriptFile(const std::string& path, std::string& message) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message = "cannot read the input script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  InputScript script;
  std::string why;
  if (!ParseInputScript(text.str(), script, why)) {
    message = path + ", " + why;
    return false;
  }
  LoadScript(std::move(script));
  return true;
}

bool HeadlessDisplay::ScriptFinished() const {
  return script_loaded_ && script_position_ >= script_.size();
}

bool HeadlessDisplay::PushHostKey(const HostKeyEvent& event) {
  auto key = BiosKeyFromHost(event);
  if (key) return Keyboard().Enqueue(*key);
  // A key that arrives as text on a real keyboard.
  if (event.key == HostKey::kSpace) return Keyboard().Enqueue(BiosKey{32, 57});
  if (event.key == HostKey::kLetter || event.key == HostKey::kDigit) {
    char c = event.letter;
    if (event.key == HostKey::kLetter && (event.modifiers & kModShift)) {
      c = static_cast<char>(c - 'a' + 'A');
    }
    return Keyboard().Enqueue(
        BiosKey{static_cast<uint8_t>(c), static_cast<uint8_t>(LetterScanCode(c))});
  }
  return false;
}

int HeadlessDisplay::PushText(std::string_view utf8) {
  int queued = 0;
  char32_t c = 0;
  while (host::NextUtf8Character(utf8, c)) {
    auto byte = host::Cp437FromUnicode(c);
    if (!byte || *byte == 0) continue;
    if (Keyboard().Enqueue(BiosKey{*byte, 0})) ++queued;
  }
  return queued;
}

void HeadlessDisplay::PumpEvents(bool /*may_sleep*/) {
  delivered_in_poll_ = false;
  if (script_loaded_) RunScript();
}

void HeadlessDisplay::NoteKeyboardLooked() {
  // What the poll of this look delivered (a wait, a mouse change) is seen
  // first; a key comes at a later look.
  if (!script_loaded_ || delivered_in_poll_) return;
  keyboard_looking_ = true;
  RunScript();
  keyboard_looking_ = false;
}

bool HeadlessDisplay::WaitsForKeyboardLook(const ScriptCommand& command) {
  using Kind = ScriptCommand::Kind;
  return command.kind == Kind::kKey || command.kind == Kind::kType ||
         command.kind == Kind::kAltAlone || command.kind == Kind::kShot;
}

// One event of a command; true when the command is complete.
bool HeadlessDisplay::DeliverStep(const ScriptCommand& command) {
  using Kind = ScriptCommand::Kind;
  switch (command.kind) {
    case Kind::kKey:
      if (!command.text.empty()) {
        PushText(command.text);
      } else {
        PushHostKey(command.key_event);
      }
      waiting_for_key_ = true;
      return true;
    case Kind::kAltAlone:
      Keyboard().MarkAltAlone();
      waiting_for_alt_ = true;
      return true;
    case Kind::kType: {
      // One character (not byte) per step.
      std::string_view rest = std::string_view(command.text).substr(step_);
      char32_t c = 0;
      std::size_t before = rest.size();
      if (!host::NextUtf8Character(rest, c)) return true;
      step_ += before - rest.size();
      auto byte = host::Cp437FromUnicode(c);
      if (byte && *byte != 0) {
        Keyboard().Enqueue(BiosKey{*byte, 0});
        waiting_for_key_ = true;
      }
      return step_ >= command.text.size();
    }
    case Kind::kMove:
      Mouse().HostMoved(command.x, command.y);
      waiting_for_mouse_ = true;
      return true;
    case Kind::kDown:
    case Kind::kUp:
      Mouse().HostButton(command.button, command.kind == Kind::kDown);
      waiting_for_mouse_ = true;
      return true;
    case Kind::kClick:
      // Move, press, release: three changes, each seen by the program.
      if (step_ == 0) {
        Mouse().HostMoved(command.x, command.y);
      } else {
        Mouse().HostButton(command.button, step_ == 1);
      }
      waiting_for_mouse_ = true;
      return ++step_ >= 3;
    case Kind::kWait:
      clock_.Advance(command.ticks);
      return true;
    case Kind::kShot:
      if (!Frame().WriteScreenshot(command.text)) {
        std::string message = "line " + std::to_string(command.line) +
                              ": cannot write the screenshot " + command.text;
        std::fprintf(stderr, "cardora: %s\n", message.c_str());
        script_errors_.push_back(std::move(message));
      }
      return true;
    case Kind::kQuit:
      RequestClose();
      return true;
  }
  return true;
}

void HeadlessDisplay::RunScript() {
  if (waiting_for_key_ || waiting_for_mouse_ || waiting_for_alt_) {
    bool taken = (!waiting_for_key_ || Keyboard().Queued() == 0) &&
                 (!waiting_for_mouse_ || mouse_looked_) &&
                 (!waiting_for_alt_ || !Keyboard().AltAlonePending());
    if (!taken && ++polls_since_event_ < kPatiencePolls) return;
    waiting_for_key_ = waiting_for_mouse_ = waiting_for_alt_ = false;
  }
  polls_since_event_ = 0;
  while (script_position_ < script_.size()) {
    const ScriptCommand& command = script_[script_position_];
    // A key is typed when the program looks for one, so that it never lands
    // in a queue the program is about to empty (while it closes one control
    // and starts the next); a screenshot is taken then too, so that it shows
    // the screen the program waits on, not one half drawn.
    if (WaitsForKeyboardLook(command) && !keyboard_looking_) {
      if (++polls_without_look_ < kPatiencePolls) return;
    }
    polls_without_look_ = 0;
    delivered_in_poll_ = true;
    if (command.kind == ScriptCommand::Kind::kMove || command.kind == ScriptCommand::Kind::kDown ||
        command.kind == ScriptCommand::Kind::kUp || command.kind == ScriptCommand::Kind::kClick) {
      mouse_looked_ = false;
    }
    bool complete = DeliverStep(command);
    if (complete) {
      ++script_position_;
      step_ = 0;
    }
    if (waiting_for_key_ || waiting_for_mouse_ || waiting_for_alt_) return;
    // The program sees the time that passed before anything else arrives.
    if (command.kind == ScriptCommand::Kind::kWait) return;
  }
  // A button the script left held is let go, so that a control waiting for
  // its release comes back to where the close request is seen.
  for (int button = 0; button < 3; ++button)
    Mouse().HostButton(button, false);
  RequestClose();
}

}  // namespace cardora::platform

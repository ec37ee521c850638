// What the devices of a display share with the display they belong to: the
// record of changes to the frame, which decides when a new frame is shown and
// whether a poll may sleep, and the input poll that every reading of the
// keyboard and the mouse begins with.
#pragma once

namespace cardora::platform {

// Changes since the frame was last shown, written by the devices and read by
// the frame presentation.
struct FrameChanges {
  // The frame differs from the one last shown (true at first, so that the
  // first poll shows one).
  bool dirty = true;
  // The program drew since the last poll: that poll does not sleep, so that
  // work which looks at the keyboard between its steps goes on at full speed.
  bool drawn_since_poll = false;

  // The program changed what the frame shows.
  void Drawn() {
    dirty = true;
    drawn_since_poll = true;
  }
  // The frame shows something new without the program drawing (the pointer
  // followed the host's mouse, the window was uncovered).
  void ShownChanged() { dirty = true; }
};

// The display as the keyboard and the mouse reach it: each of their readings
// first looks at the host's input, then tells the back end which device was
// looked at (the headless back end paces its script by it).
class InputPolling {
 public:
  virtual void Poll() = 0;
  virtual void NoteKeyboardLooked() = 0;
  virtual void NoteMouseLooked() = 0;

 protected:
  ~InputPolling() = default;
};

}  // namespace cardora::platform

#include "platform/display.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace cardora::platform {

namespace {

// Set by the signal handlers; read where the program waits for input.
volatile std::sig_atomic_t g_close_signal = 0;

}  // namespace

void NoteCloseSignal() {
  g_close_signal = 1;
}

Display::Display()
    : graphics_(changes_),
      spare_(graphics_),
      text_(graphics_, changes_),
      mouse_(*this, graphics_, changes_),
      keyboard_(*this),
      frame_(graphics_, text_, mouse_, changes_) {
  SetMode(kModeText);
}

Display::~Display() = default;

bool Display::SetMode(int mode) {
  int height = 0;
  switch (mode) {
    case kModeText:
      height = kScreenHeightText;
      break;
    case kModeEga:
      height = kScreenHeightEga;
      break;
    case kModeVga:
      if (adapter_class_ == kAdapterEgaColour) return false;
      height = kScreenHeightVga;
      break;
    default:
      return false;
  }
  graphics_.StartMode(mode, height);
  text_.Reset();
  mouse_.FitToScreen();
  return true;
}

void Display::PresentIfDue() {
  if (frame_.TakeDue()) Present();
}

void Display::Poll() {
  PresentIfDue();
  // A poll that follows drawing does not sleep, so work that looks at the
  // keyboard between steps goes on at full speed; a waiting loop does.
  const bool may_sleep = !changes_.drawn_since_poll && keyboard_.Queued() == 0;
  changes_.drawn_since_poll = false;
  PumpEvents(may_sleep);
}

void Display::Present() {
  const std::vector<RowRun> changed = frame_.TakeChangedRows();
  if (!changed.empty()) ShowFrame(changed);
  frame_.Shown();
}

bool Display::CloseRequested() const {
  return g_close_signal != 0 || close_requested_;
}

void Display::RequestClose() {
  close_requested_ = true;
}

void Display::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  if (graphics_.IsTextMode()) {
    const std::string transcript = text_.Transcript();
    std::fwrite(transcript.data(), 1, transcript.size(), stdout);
    std::fflush(stdout);
  }
  ShutdownBackEnd();
}

}  // namespace cardora::platform

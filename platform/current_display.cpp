// The process-wide display, chosen from the environment, and the signals that
// become close requests.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/window_display.h"

namespace cardora::platform {

namespace {

std::unique_ptr<Display>& CurrentSlot() {
  static std::unique_ptr<Display> current;
  return current;
}

void OnCloseSignal(int) {
  NoteCloseSignal();
}

int AdapterFromEnvironment() {
  const char* adapter = std::getenv("CARDORA_ADAPTER");
  if (adapter != nullptr && strcasecmp(adapter, "ega") == 0) return kAdapterEgaColour;
  return kAdapterVgaColour;
}

void ShutdownAtExit() {
  if (CurrentSlot()) CurrentSlot()->Shutdown();
}

}  // namespace

void InstallCloseSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume, so that no file operation stops half-way.
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal_number, &action, nullptr);
}

std::unique_ptr<Display> MakeDisplayFromEnvironment() {
  int adapter = AdapterFromEnvironment();
  const char* choice = std::getenv("CARDORA_DISPLAY");
  bool headless = choice != nullptr && strcasecmp(choice, "headless") == 0;
  if (choice != nullptr && *choice != '\0' && !headless && strcasecmp(choice, "window") != 0) {
    std::fprintf(stderr,
                 "cardora: CARDORA_DISPLAY=%s is neither window nor headless; "
                 "using the window\n",
                 choice);
  }
  if (!headless) {
    std::string message;
    auto window = WindowDisplay::Open(adapter, message);
    if (window) return window;
    std::fprintf(stderr, "cardora: no window (%s); running headless\n", message.c_str());
  }
  auto display = std::make_unique<HeadlessDisplay>();
  display->SetAdapter(adapter);
  const char* script = std::getenv("CARDORA_SCRIPT");
  if (script != nullptr && *script != '\0') {
    std::string message;
    if (!display->LoadScriptFile(script, message)) {
      std::fprintf(stderr, "cardora: %s\n", message.c_str());
      // Without its input the run cannot do what was asked: it ends at once.
      display->LoadScript({});
    }
  } else {
    // Nobody can give input: the run ends where it first waits for it.
    display->LoadScript({});
  }
  return display;
}

Display& CurrentDisplay() {
  auto& slot = CurrentSlot();
  if (!slot) {
    InstallCloseSignalHandlers();
    slot = MakeDisplayFromEnvironment();
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(ShutdownAtExit); });
  }
  return *slot;
}

std::unique_ptr<Display> SetCurrentDisplay(std::unique_ptr<Display> display) {
  auto previous = std::move(CurrentSlot());
  CurrentSlot() = std::move(display);
  return previous;
}

}  // namespace cardora::platform

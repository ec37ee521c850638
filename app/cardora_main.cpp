// The card file program. It reads no command line.
#include "app/card_file_entry.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's leak check: the message bus library that the window
// system's client loads keeps one buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
#endif

int main() {
  cardora::app::CardFileMain();
}

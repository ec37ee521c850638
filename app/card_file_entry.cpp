#include "app/card_file_entry.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/card_definition.h"
#include "app/card_program.h"
#include "app/card_screen.h"
#include "app/database_setup.h"
#include "app/host_side.h"
#include "app/number_format.h"
#include "app/program_end.h"
#include "isam/isam.h"
#include "platform/display.h"
#include "ui/controls/message_box.h"
#include "ui/kernel/error_trap.h"
#include "ui/kernel/kernel_state.h"
#include "ui/kernel/toolkit_start.h"

namespace cardora::app {
namespace {

// A card file on a network file system stays sound only where the file
// system is set up as the README's section on sharing says; the user hears
// of it once, at start, on standard error (the screen is the program's).
void WarnOfNetworkFileSystem(const std::string& database) {
  isam::FileSystemKind kind;
  if (isam::IsamFileSystemKind(database, kind) != 0 || !kind.network) return;
  std::cerr << "cardora: warning: " << database << " is on a network file system (" << kind.type
            << "): share it only with the settings of the README's section \"Sharing a card file "
               "over a network\"\n";
}

// A CARDORA_SYNC the engine does not know leaves it at full, the safest
// level; the user hears that the setting was not taken.
void WarnOfUnknownSyncSetting() {
  const char* setting = std::getenv("CARDORA_SYNC");
  int16_t level = 0;
  if (setting == nullptr || isam::IsamDurabilityFromText(setting, level)) return;
  std::cerr << "cardora: warning: CARDORA_SYNC is \"" << setting
            << "\", not full, normal or off: every change is forced to disk (full)\n";
}

}  // namespace

std::string AbortedLine(int16_t error) {
  return "Error " + LongNumber(error) + " Occured, Program Aborted.";
}

void CardFileMain() {
  namespace kernel = ui::kernel;
  InstallLockWaitEscCheck();
  (void)kernel::VideoCheck(12, kernel::kTrue);
  WarnOfUnknownSyncSetting();
  WarnOfNetworkFileSystem(std::string(kCardDatabaseName));
  OpenCardDatabase(std::string(kCardDatabaseName), kCardFieldCount, kCardBlockSize,
                   kCardInitialSize, kCardIndexCapacity, kCardIndexCount, CARD_FILE);
  ui::controls::InstallControlsHooks();
  (void)kernel::ToolkitInit();
  CardProgramState program;
  (void)CardScreen(program);
  platform::Display& display = platform::CurrentDisplay();
  display.Mouse().Hide();
  (void)kernel::VideoCheck(0, kernel::kTrue);
  const int16_t error = kernel::PendingError();
  if (error != 0) display.Text().Print(AbortedLine(error) + "\n");
  CloseDatabasesAtTheEnd();
  EndProgram(error != 0 ? kExitFailure : kExitNormal);
}

}  // namespace cardora::app

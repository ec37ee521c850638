/*
 * Turns a status number into words for a message, with the number itself kept at the end. One
 * lookup serves two sources, the engine's statuses and the host's DOS-style error codes, so a
 * caller can pass on whatever it got without saying which kind it is. A number the lookup does not
 * list still gets a text, chosen by its sign. No state is kept between calls.
 */
#include "tools/status_text.h"

#include "isam/isam.h"
#include "platform/host/dos_errors.h"

namespace cardora::tools {
namespace {

// Returns a string literal, which stays valid for the whole run and is not to be freed, or null
// for a number without words of its own. StatusText relies on that null to choose its general
// wording, so a new status needs a case here to be more than "engine error".
const char* Meaning(int16_t status) {
  using namespace cardora::isam;
  using namespace cardora::platform::host;
  // Labels in one switch must differ, so the build fails if an engine status and a host code ever
  // get the same value. The two using directives above let both sets be named without a prefix.
  switch (status) {
    case kStatusOk:
      return "success";
    case kStatusNoBlockSize:
      return "no block size can hold the definition";
    case kStatusCannotOpen:
      return "the file cannot be opened";
    case kStatusFileExists:
      return "the file already exists";
    case kStatusBadFields:
      return "the field or key definition is not valid";
    case kStatusLockFailed:
      return "a lock on the file was not obtained";
    case kStatusWrongTag:
      return "the file was written by another engine (its tag differs)";
    case kStatusNoFreeSlot:
      return "all file slots are in use";
    case kStatusWrongBlockType:
      return "a block of the file has the wrong type";
    case kStatusBusy:
      return "the file or the card is in use by another program";
    case kStatusNotStarted:
      return "the engine is not started";
    case kStatusBadSlot:
      return "the file slot is not valid";
    case kStatusBadBlock:
      return "a block of the file cannot be read";
    case kStatusNoFieldBlock:
      return "no block for the field definitions";
    case kStatusDamagedList:
      return "a block list of the file is damaged";
    case kStatusBadFieldLength:
      return "a field length is not valid";
    case kStatusDirectoryFull:
      return "the index directory is full";
    case kStatusNoSuchIndex:
      return "no index of that name";
    case kStatusIndexExists:
      return "an index of that name already exists";
    case kStatusSegmentStart:
      return "a key starts outside the record";
    case kStatusSegmentEnd:
      return "a key ends beyond the record";
    case kStatusLockWaitOver:
      return "the lock wait ran out or was interrupted";
    case kStatusZeroLink:
      return "a link of the file is missing (damaged file)";
    case kStatusDiskFull:
      return "the disk is full or a write was short";
    case kStatusSoftLockTableFull:
      return "too many cards are locked";
    case kStatusBadCrc:
      return "a card's check sum does not match (damaged record)";
    case kStatusDuplicateKey:
      return "the key already exists in a unique index";
    case kStatusNotDataBlock:
      return "a record address does not lead to a data block";
    case kStatusPartialStop:
      return "a key changed in a part that must not change";
    case kStatusWrongNode:
      return "an index node has the wrong kind (damaged index)";
    case kStatusRecordChanged:
      return "the card was changed by another program";
    case kStatusKeyVanished:
      return "the card is gone: another program deleted it, or its key is no longer in the index";
    case kStatusFileFull:
      return "the file has reached its largest size (65,535 blocks)";
    case kStatusJournalUnavailable:
      return "the rollback journal cannot be made beside the file: its directory must be writable";
    case kStatusHotJournal:
      return "a change to the file was interrupted and waits to be rolled back";
    case kStatusReadOnly:
      return "the file is open for reading only";
    case kStatusFileInUse:
      return "another program has the file open";
    case kStatusCopyNotSound:
      return "the new file does not check clean";
    case kStatusNoRecord:
      return "no current card, or an argument out of range";
    case kStatusSoftLockNotHeld:
      return "the card is not locked by this program";
    case kStatusSoftLockNoEntry:
      return "no free entry in the lock table";
    // The host's codes begin here. Similar events stay apart by number: 29 is a write fault of the
    // host, while -29 is the engine's own report of a full disk or a short write.
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kDosInvalidHandle:
      return "invalid file handle";
    case kDosInsufficientMemory:
      return "not enough memory";
    case kDosWriteProtected:
      return "the medium is write-protected";
    case kDosWriteFault:
      return "a write to the disk failed (write fault)";
    case kDosReadFault:
      return "a read from the disk failed (read fault)";
    case kDosGeneralFailure:
      return "general failure";
    case kDosSharingViolation:
      return "sharing violation";
    case kDosLockViolation:
      return "lock violation";
    case kDosDiskFull:
      return "the disk is full";
    case kDosFileExists:
      return "the file exists";
    case kDosInvalidParameter:
      return "invalid parameter";
    // Null rather than a text, because only the caller's sign test can tell whose number it is.
    default:
      return nullptr;
  }
}

}  // namespace

std::string StatusText(int16_t status) {
  const char* meaning = Meaning(status);
  // The listed meaning wins; the sign matters only without one. So 1234 gives "operating system
  // error" and -99 gives "engine error".
  std::string words = meaning ? meaning : status > 0 ? "operating system error" : "engine error";
  // The number is added to known meanings too, since several texts are close to each other and the
  // number tells them apart.
  return words + " (status " + std::to_string(status) + ")";
}

}  // namespace cardora::tools

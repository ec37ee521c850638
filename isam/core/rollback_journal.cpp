/*
 * Saves the old images of database pages in a side file before a change overwrites them, and puts
 * them back when the change has to be undone. A journal is a checksummed header followed by
 * fixed-size records, each holding a page number, the page's image and a CRC. JournalAppend builds
 * it, JournalForce commits it to disk, and JournalRollBack copies the images back, restores the
 * database's length and then removes it. A nonce in the header ties the records to their own
 * journal. Removing or emptying the journal is what ends its power to undo anything.
 */
#include "isam/core/rollback_journal.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"
#include "isam/services/crc32.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"
#include "platform/host/dos_errors.h"

namespace cardora::isam::core {
namespace {

// Unsigned form of the page size, so that page positions and page counts are worked out in the
// same unsigned type as the page numbers.
constexpr auto kPage = static_cast<uint32_t>(journal::kPageSize);
// Records moved in one transfer of at most 65535 bytes.
constexpr std::size_t kRecordsPerTransfer = 65535 / journal::kRecordSize;

// Covers every byte of the record before its CRC field, then the nonce. The nonce is not stored in
// the record, so a record left from a journal with another nonce fails the check even if its bytes
// are intact.
uint32_t RecordCrc(const uint8_t* record, int32_t nonce) {
  uint8_t nonce_bytes[4];
  WriteLong(nonce_bytes, 0, nonce);
  uint32_t crc = 0;
  services::Crc32Update(record, static_cast<int32_t>(journal::kRecordCrc), crc);
  services::Crc32Update(nonce_bytes, 4, crc);
  return crc;
}

uint32_t HeaderCrc(const uint8_t* header) {
  uint32_t crc = 0;
  services::Crc32Update(header, static_cast<int32_t>(journal::kHeaderCovered), crc);
  return crc;
}

// All four tests must hold before any other header field is used. A header that is cut short, from
// another format version or made for another page size counts as no journal.
bool HeaderSound(const uint8_t* header) {
  return std::equal(journal::kMagic.begin(), journal::kMagic.end(), header + journal::kMagicAt) &&
         ReadLong(header, journal::kVersion) == journal::kFormatVersion &&
         ReadLong(header, journal::kPageSizeAt) == journal::kPageSize &&
         static_cast<uint32_t>(ReadLong(header, journal::kHeaderCrc)) == HeaderCrc(header);
}

// The journal file for a new change: a new file, or a leftover that only
// its own program could not delete (a sound one is rolled back before any
// change begins), taken again and emptied.
int16_t JournalOpenNew(const std::string& name, int16_t database_handle, int16_t& handle) {
  // Three tries in order: create the file, delete a leftover and create again, or open the
  // leftover and cut it to length 0. Whatever stood in an existing journal is lost, so a change it
  // still holds must be rolled back before this is called. Every failure comes back as the one
  // status kStatusJournalUnavailable.
  int16_t status = services::FileCreateNew(name, database_handle, handle);
  if (status == platform::host::kDosFileExists && services::FileDelete(name) == kStatusOk) {
    status = services::FileCreateNew(name, database_handle, handle);
  }
  if (status == platform::host::kDosFileExists &&
      services::FileOpen(name, services::kShareDenyNone, handle) == 0) {
    status = services::FileSetLength(handle, 0);
    if (status != kStatusOk) services::FileClose(handle);
  }
  return status == kStatusOk ? kStatusOk : kStatusJournalUnavailable;
}

int16_t WriteAt(int16_t handle, uint32_t position, const uint8_t* bytes, std::size_t count) {
  return DatabaseWriteAt(handle, position, bytes, static_cast<int32_t>(count));
}

}  // namespace

std::string JournalName(const std::string& database) {
  return database + kJournalSuffix;
}

bool JournalPresent(const std::string& database) {
  return services::FileExists(JournalName(database)) != 0;
}

// Looks at the header alone and changes nothing. A missing, empty or shortened file gives too few
// bytes and so false; the records are not checked here.
bool JournalHoldsChange(const std::string& database) {
  std::ifstream in(JournalName(database), std::ios::binary);
  std::vector<uint8_t> header(journal::kHeaderSize);
  in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
  return in.gcount() == static_cast<std::streamsize>(header.size()) && HeaderSound(header.data());
}

// A read that ends early is an error here, reported as kStatusBadBlock, so callers can rely on
// having all count bytes after kStatusOk.
int16_t DatabaseReadAt(int16_t handle, uint32_t position, void* buffer, int32_t count) {
  int32_t done = count;
  const int16_t status = services::FileReadAt(handle, static_cast<int32_t>(position), buffer, done);
  return status == services::kStatusShortTransfer ? kStatusBadBlock : status;
}

// Serves the journal as well as the database. A write that stores fewer bytes than asked is
// reported as a full disk.
int16_t DatabaseWriteAt(int16_t handle, uint32_t position, const void* buffer, int32_t count) {
  int32_t done = count;
  const int16_t status =
      services::FileWriteAt(handle, static_cast<int32_t>(position), buffer, done);
  return status == services::kStatusShortTransfer ? kStatusDiskFull : status;
}

int16_t JournalAppend(FileChanges& changes, int16_t database_handle,
                      const std::vector<uint32_t>& pages) {
  // The first call for a change creates the journal and writes its header; later calls add records
  // at journal_end.
  if (!changes.journal_made) {
    int16_t status =
        JournalOpenNew(JournalName(changes.path), database_handle, changes.journal_handle);
    if (status != kStatusOk) return status;
    // From here on a rollback deletes the journal again.
    changes.journal_made = true;
    changes.journal_end = 0;
    std::vector<uint8_t> header(journal::kHeaderSize, 0);
    std::copy(journal::kMagic.begin(), journal::kMagic.end(), header.begin());
    WriteLong(header.data(), journal::kVersion, journal::kFormatVersion);
    WriteLong(header.data(), journal::kNonce, changes.nonce);
    WriteLong(header.data(), journal::kPageSizeAt, journal::kPageSize);
    WriteLong(header.data(), journal::kDatabaseLength, static_cast<int32_t>(changes.start_length));
    int16_t open_count = 0;
    // A database that was too short for a file header when the change began has no open count to
    // read, so 0 is stored.
    if (changes.start_length >= file_header::kHeaderBytes) {
      uint8_t count[2];
      status = DatabaseReadAt(database_handle, file_header::kOpenCount, count, 2);
      if (status != kStatusOk) return status;
      open_count = ReadWord(count, 0);
    }
    WriteWord(header.data(), journal::kOpenCount, open_count);
    // The CRC goes in last because it covers the fields set above; a field changed after this
    // would make the header unsound.
    WriteLong(header.data(), journal::kHeaderCrc, static_cast<int32_t>(HeaderCrc(header.data())));
    status = WriteAt(changes.journal_handle, 0, header.data(), header.size());
    if (status != kStatusOk) return status;
    changes.journal_end = static_cast<uint32_t>(journal::kHeaderSize);
  }
  std::vector<uint8_t> batch;
  batch.reserve(std::min(pages.size(), kRecordsPerTransfer) * journal::kRecordSize);
  auto flush = [&]() -> int16_t {
    if (batch.empty()) return kStatusOk;
    const int16_t status =
        WriteAt(changes.journal_handle, changes.journal_end, batch.data(), batch.size());
    // The end moves on only after a complete write, so after a failed one it still points behind
    // the last batch that was written.
    if (status == kStatusOk) changes.journal_end += static_cast<uint32_t>(batch.size());
    batch.clear();
    return status;
  };
  for (const uint32_t page : pages) {
    const std::size_t at = batch.size();
    batch.resize(at + journal::kRecordSize);
    // The pointer is taken after the resize, which may move the batch's memory.
    uint8_t* record = batch.data() + at;
    WriteLong(record, journal::kRecordPage, static_cast<int32_t>(page));
    // The image comes from the database file itself, so this must run before the new contents of
    // the page are written there.
    int16_t status = DatabaseReadAt(database_handle, page * kPage, record + journal::kRecordImage,
                                    journal::kPageSize);
    if (status != kStatusOk) return status;
    WriteLong(record, journal::kRecordCrc, static_cast<int32_t>(RecordCrc(record, changes.nonce)));
    changes.in_journal[page] = true;
    // Full batches go out inside the loop and the last, partly filled one at the end. With room
    // for n records in a transfer, 2n + 1 pages make three writes.
    if (batch.size() / journal::kRecordSize == kRecordsPerTransfer && (status = flush()) != 0) {
      return status;
    }
  }
  return flush();
}

// Finds out whether a journal can be made by making one and removing it again. It destroys an
// existing journal, just as opening one for a new change does.
int16_t JournalProbe(const std::string& database, int16_t database_handle) {
  int16_t handle = 0;
  if (JournalOpenNew(JournalName(database), database_handle, handle) != kStatusOk) {
    return kStatusJournalUnavailable;
  }
  services::FileClose(handle);
  return JournalRemove(database);
}

int16_t JournalForce(FileChanges& changes) {
  if (!changes.journal_made) return kStatusOk;
  int16_t status = services::FileCommit(changes.journal_handle);
  // The directory entry needs forcing once, because later appends change the file's contents and
  // not its name. The flag is set on success alone, so a failed attempt is repeated at the next
  // call.
  if (status == kStatusOk && !changes.journal_entry_forced) {
    status = services::DirectoryCommit(JournalName(changes.path));
    if (status == kStatusOk) changes.journal_entry_forced = true;
  }
  return status;
}

int16_t JournalRemove(const std::string& database) {
  const std::string name = JournalName(database);
  // A delete that fails because the file is already gone still counts as success.
  if (services::FileDelete(name) == kStatusOk || services::FileExists(name) == 0) return kStatusOk;
  // A directory that refuses the delete may still let the journal be
  // emptied: an empty journal puts nothing back.
  int16_t handle = 0;
  if (services::FileOpen(name, services::kShareDenyNone, handle) != kStatusOk) {
    return kStatusJournalUnavailable;
  }
  int16_t status = services::FileSetLength(handle, 0);
  // The new length is committed too, since a journal that came back with its old contents would
  // undo a finished change.
  if (status == kStatusOk) status = services::FileCommit(handle);
  services::FileClose(handle);
  return status == kStatusOk ? kStatusOk : kStatusJournalUnavailable;
}

int16_t JournalRollBack(const std::string& database, int16_t database_handle, bool writer_gone,
                        bool& rolled_back) {
  rolled_back = false;
  const std::string name = JournalName(database);
  if (services::FileExists(name) == 0) return kStatusOk;
  int16_t handle = 0;
  if (services::FileOpen(name, services::kShareDenyNone, handle) != kStatusOk) {
    return kStatusJournalUnavailable;
  }
  // Closes the journal on the early returns below. The paths that delete it must close it
  // themselves first and set the handle here to 0, so that it is not closed a second time.
  struct Closer {
    int16_t handle;
    ~Closer() { services::FileClose(handle); }
  } closer{handle};

  std::vector<uint8_t> header(journal::kHeaderSize);
  if (DatabaseReadAt(handle, 0, header.data(), journal::kHeaderSize) != kStatusOk ||
      !HeaderSound(header.data())) {
    // Its change never came as far as the database: the journal goes.
    services::FileClose(handle);
    closer.handle = 0;
    return JournalRemove(database);
  }
  // Set before the first page is written, so the caller sees true even when a later step fails and
  // an error is returned.
  rolled_back = true;
  const int32_t nonce = ReadLong(header.data(), journal::kNonce);
  const auto start_length =
      static_cast<uint32_t>(ReadLong(header.data(), journal::kDatabaseLength));
  std::vector<uint8_t> records(kRecordsPerTransfer * journal::kRecordSize);
  uint32_t at = static_cast<uint32_t>(journal::kHeaderSize);
  for (bool sound = true; sound;) {
    int32_t got = static_cast<int32_t>(records.size());
    int16_t status = services::FileReadAt(handle, static_cast<int32_t>(at), records.data(), got);
    // A short transfer is normal at the journal's end; the number of bytes received tells how many
    // whole records there are.
    if (status != kStatusOk && status != services::kStatusShortTransfer) return status;
    const std::size_t whole = static_cast<std::size_t>(got) / journal::kRecordSize;
    // Fewer whole records than a full transfer means that this is the last round. A partial record
    // at the end is left out.
    sound = whole == kRecordsPerTransfer;
    for (std::size_t r = 0; r < whole; ++r) {
      const uint8_t* record = records.data() + r * journal::kRecordSize;
      const auto page = static_cast<uint32_t>(ReadLong(record, journal::kRecordPage));
      // The first record with a wrong CRC, or with a page outside the database's old length, ends
      // the rollback of pages. With an old length of 4 pages, page 3 is written back and page 4
      // stops the loop.
      if (static_cast<uint32_t>(ReadLong(record, journal::kRecordCrc)) !=
              RecordCrc(record, nonce) ||
          page >= start_length / kPage) {
        sound = false;
        break;
      }
      status = DatabaseWriteAt(database_handle, page * kPage, record + journal::kRecordImage,
                               journal::kPageSize);
      if (status != kStatusOk) return status;
    }
    at += static_cast<uint32_t>(whole * journal::kRecordSize);
  }
  // Cuts off what the change added at the end of the database. This and the commit below come
  // before the journal is removed, so if the work stops midway the journal is still there and the
  // same images can be written again.
  int16_t status = services::FileSetLength(database_handle, static_cast<int32_t>(start_length));
  if (status == kStatusOk && writer_gone && start_length >= file_header::kHeaderBytes) {
    // That program counted itself an opener; it never closed.
    uint8_t count[2];
    // Written after the page images, so that a restored first page cannot overwrite it. A stored
    // count of 3 becomes 2, and 0 stays 0.
    WriteWord(count, 0, std::max<int32_t>(ReadWord(header.data(), journal::kOpenCount) - 1, 0));
    status = DatabaseWriteAt(database_handle, file_header::kOpenCount, count, 2);
  }
  if (status == kStatusOk) status = services::FileCommit(database_handle);
  if (status != kStatusOk) return status;
  services::FileClose(handle);
  closer.handle = 0;
  return JournalRemove(database);
}

}  // namespace cardora::isam::core

// A seam for tests of power loss: follows the files of one directory through
// the file services and knows, at every moment, what a power loss would leave
// of them. A file's content is what it held at its last FileCommit, and of
// the writes (and length changes) since, none reaches the disk, or, as a disk
// that writes back in its own time may leave it, any part of them, in their
// order; the names are those the directory held at its last DirectoryCommit.
//
// The recorder installs itself as the services' file event observer for its
// lifetime (FileEventObserverSet); only one may exist at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "isam/services/file_services.h"

namespace cardora::services {

class DurableFileRecorder {
 public:
  // Starts with the files of directory as they are now counting as being on
  // the disk, names and contents.
  explicit DurableFileRecorder(const std::string& directory);
  ~DurableFileRecorder();
  DurableFileRecorder(const DurableFileRecorder&) = delete;
  DurableFileRecorder& operator=(const DurableFileRecorder&) = delete;

  // Writes into the existing directory `into` every file a power loss now
  // would leave, with the content it would have: seed 0 drops every write
  // not forced to disk; any other seed lets a part of them through, each by
  // chance. False when a file cannot be written.
  bool Materialise(const std::string& into, uint32_t seed = 0) const;

 private:
  struct Pending {
    bool length_set;   // else a write
    int64_t position;  // the new length of a length change
    std::string bytes;
  };
  struct File {
    std::string forced;            // the content at its last FileCommit
    std::vector<Pending> pending;  // what was done to it since
  };
  void Observe(const FileEvent& event);
  // The file's name inside the watched directory, or empty for another one.
  std::string NameIn(const std::string& path) const;

  std::string directory_;
  int32_t next_file_ = 0;
  std::map<int32_t, File> files_;
  std::map<std::string, int32_t> names_;    // name -> file, now
  std::map<std::string, int32_t> durable_;  // name -> file, at the last DirectoryCommit
};

}  // namespace cardora::services

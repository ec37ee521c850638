// A seam for tests of power loss: follows the files of one directory through
// the file services and knows, at every moment, what a power loss would leave
// of them: a file's content as of its last FileCommit, under the names the
// directory held at its last DirectoryCommit. Everything written but not
// forced since is lost, as the worst disk may lose it.
//
// The recorder installs itself as the services' file event observer for its
// lifetime (FileEventObserverSet); only one may exist at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
  // would leave, with the content it would have. False when one cannot be
  // written.
  bool Materialise(const std::string& into) const;

 private:
  void Observe(const FileEvent& event);
  // The file's name inside the watched directory, or empty for another one.
  std::string NameIn(const std::string& path) const;

  std::string directory_;
  int32_t next_file_ = 0;
  std::map<int32_t, std::string> forced_;   // file -> content at its last FileCommit
  std::map<std::string, int32_t> names_;    // name -> file, now
  std::map<std::string, int32_t> durable_;  // name -> file, at the last DirectoryCommit
};

}  // namespace cardora::services

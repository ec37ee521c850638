/*
 * Models what a power loss would leave of one directory by following file events. Each file gets a
 * number and names_ maps the current names to numbers, so a rename or link changes names without
 * touching content. The constructor takes in the files already there and then installs Observe,
 * which adds writes and length changes to a file's pending list, empties that list on a commit,
 * and copies names_ to durable_ on a directory commit. Materialise works from durable_ and files_
 * alone, so a name not yet committed is missing from its output.
 */
#include "isam/services/durable_file_recorder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace cardora::services {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

DurableFileRecorder::DurableFileRecorder(const std::string& directory)
    : directory_(FileResolvedName(directory + "/x")) {
  directory_.resize(directory_.size() - 1);  // keeps the trailing "/"
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    if (!entry.is_regular_file()) continue;
    // Files are keyed by number and not by name, since durable_ may still point at a file whose
    // name has been deleted or given to another.
    const int32_t file = next_file_++;
    files_[file].forced = Contents(entry.path().string());
    names_[entry.path().filename().string()] = file;
  }
  durable_ = names_;
  FileEventObserverSet([this](const FileEvent& event) { Observe(event); });
}

DurableFileRecorder::~DurableFileRecorder() {
  FileEventObserverSet(nullptr);
}

std::string DurableFileRecorder::NameIn(const std::string& path) const {
  const std::string resolved = FileResolvedName(path);
  if (resolved.compare(0, directory_.size(), directory_) != 0) return {};
  const std::string name = resolved.substr(directory_.size());
  return name.find('/') == std::string::npos ? name : std::string();
}

void DurableFileRecorder::Observe(const FileEvent& event) {
  if (event.kind == FileEvent::kDirectoryCommitted) {
    // The event may name an entry of the directory or the directory itself, whose resolved name
    // lacks the trailing slash kept in directory_.
    if (!NameIn(event.name).empty() || FileResolvedName(event.name) + "/" == directory_) {
      durable_ = names_;
    }
    return;
  }
  const std::string name = NameIn(event.name);
  if (name.empty()) return;
  const auto found = names_.find(name);
  switch (event.kind) {
    case FileEvent::kCreated: {
      // A fresh number even when the name is known, so durable_ keeps the old file's content until
      // the next directory commit.
      const int32_t file = next_file_++;
      files_[file] = File();
      names_[name] = file;
      break;
    }
    case FileEvent::kWritten:
    case FileEvent::kLengthSet:
      if (found != names_.end()) {
        files_[found->second].pending.push_back(
            {event.kind == FileEvent::kLengthSet, event.position, event.bytes});
      }
      break;
    case FileEvent::kCommitted:
      if (found != names_.end()) {
        File& file = files_[found->second];
        file.forced = Contents(event.name);
        file.pending.clear();
      }
      break;
    case FileEvent::kDeleted:
      names_.erase(name);
      break;
    case FileEvent::kRenamed:
    case FileEvent::kLinked: {
      const std::string to = NameIn(event.to);
      if (found != names_.end() && !to.empty()) names_[to] = found->second;
      if (event.kind == FileEvent::kRenamed) names_.erase(name);
      break;
    }
    case FileEvent::kDirectoryCommitted:
      break;
  }
}

bool DurableFileRecorder::Materialise(const std::string& into, uint32_t seed) const {
  std::mt19937 chance(seed);
  for (const auto& [name, number] : durable_) {
    const auto found = files_.find(number);
    std::string content = found != files_.end() ? found->second.forced : std::string();
    if (seed != 0 && found != files_.end()) {
      for (const Pending& step : found->second.pending) {
        // An even draw drops this step alone; later ones may still get through.
        if (chance() % 2 == 0) continue;
        if (step.length_set) {
          content.resize(static_cast<std::size_t>(step.position), '\0');
          continue;
        }
        const auto end = static_cast<std::size_t>(step.position) + step.bytes.size();
        // A write past the end leaves zeros in the gap: 3 bytes at position 10 of a 4-byte file
        // give 13 bytes, with 4 to 9 zero.
        if (content.size() < end) content.resize(end, '\0');
        content.replace(static_cast<std::size_t>(step.position), step.bytes.size(), step.bytes);
      }
    }
    std::ofstream out(into + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace cardora::services

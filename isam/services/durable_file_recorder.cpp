#include "isam/services/durable_file_recorder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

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
    const int32_t file = next_file_++;
    forced_[file] = Contents(entry.path().string());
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
    if (!NameIn(event.name).empty() || FileResolvedName(event.name) + "/" == directory_) {
      durable_ = names_;
    }
    return;
  }
  const std::string name = NameIn(event.name);
  if (name.empty()) return;
  switch (event.kind) {
    case FileEvent::kCreated: {
      const int32_t file = next_file_++;
      forced_[file] = std::string();
      names_[name] = file;
      break;
    }
    case FileEvent::kCommitted: {
      const auto found = names_.find(name);
      if (found != names_.end()) forced_[found->second] = Contents(event.name);
      break;
    }
    case FileEvent::kDeleted:
      names_.erase(name);
      break;
    case FileEvent::kRenamed: {
      const std::string to = NameIn(event.to);
      const auto found = names_.find(name);
      if (found != names_.end() && !to.empty()) names_[to] = found->second;
      names_.erase(name);
      break;
    }
    case FileEvent::kDirectoryCommitted:
      break;
  }
}

bool DurableFileRecorder::Materialise(const std::string& into) const {
  for (const auto& [name, file] : durable_) {
    std::ofstream out(into + "/" + name, std::ios::binary | std::ios::trunc);
    const auto content = forced_.find(file);
    if (content != forced_.end()) {
      out.write(content->second.data(), static_cast<std::streamsize>(content->second.size()));
    }
    if (!out) return false;
  }
  return true;
}

}  // namespace cardora::services

/*
 * Works out the data directory afresh on each call and looks file names up in it. A non-empty
 * CARDORA_DATA is taken as given; otherwise the compiled-in paths compete, and the place of the
 * running executable decides whether the build tree goes first. FindDataFile joins its name
 * directly to the result, so it relies on the closing slash.
 */
#include "ui/screen/data_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/host_files.h"

#ifndef CARDORA_INSTALLED_DATA_DIR
#define CARDORA_INSTALLED_DATA_DIR "/usr/local/share/cardora"
#endif
#ifndef CARDORA_BUILD_TREE_DATA_DIR
#define CARDORA_BUILD_TREE_DATA_DIR ""
#endif
#ifndef CARDORA_BUILD_TREE_DIR
#define CARDORA_BUILD_TREE_DIR ""
#endif

namespace cardora::ui::screen {
namespace {

std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// The running program's own path, empty when it cannot be told.
std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  // readlink writes no terminating zero, so the returned length alone sets the size of the string.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

bool IsInside(const std::string& path, const std::string& directory) {
  // The slash keeps "/a/build" from matching "/a/build2/x". An empty directory would become "/"
  // and match any absolute path, hence the test for empty below.
  const std::string prefix = WithSlash(directory);
  return !directory.empty() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string DataDirectory() {
  if (const char* value = std::getenv("CARDORA_DATA"); value != nullptr && *value != '\0') {
    return WithSlash(value);
  }
  const std::string build_data = CARDORA_BUILD_TREE_DATA_DIR;
  if (!build_data.empty() && IsInside(ExecutablePath(), CARDORA_BUILD_TREE_DIR)) {
    return WithSlash(build_data);
  }
  const std::string installed = CARDORA_INSTALLED_DATA_DIR;
  if (platform::host::HostEntryKindOf(installed) == platform::host::HostEntryKind::kDirectory ||
      build_data.empty()) {
    return WithSlash(installed);
  }
  return WithSlash(build_data);
}

std::string FindDataFile(const std::string& name) {
  if (name.empty()) return {};
  const std::string found = platform::host::HostFindCaseBlind(DataDirectory() + name);
  if (found.empty() ||
      platform::host::HostEntryKindOf(found) != platform::host::HostEntryKind::kFile)
    return {};
  return found;
}

}  // namespace cardora::ui::screen

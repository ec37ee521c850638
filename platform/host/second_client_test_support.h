// For tests of programs sharing a file through two clients of one network
// file system (scripts/two_mount_tests.sh runs them on two mounts of a
// volume): TMPDIR is a directory of one mount, and
// CARDORA_TEST_SECOND_CLIENT_TMPDIR the same directory through the other.
// A test's "other program" then works through the second client; anywhere
// else the two are one and the same.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace cardora::platform::host::testing {

// Whether a second client is given.
inline bool AcrossTwoClients() {
  const char* second = std::getenv("CARDORA_TEST_SECOND_CLIENT_TMPDIR");
  return second != nullptr && *second != '\0';
}

// A path under TMPDIR as the second client sees it; without a second client,
// or for a path elsewhere, the path itself.
inline std::string SecondClientPath(const std::string& path) {
  std::string first = std::filesystem::temp_directory_path().string();
  while (first.size() > 1 && first.back() == '/')
    first.pop_back();
  if (!AcrossTwoClients() || path.rfind(first + "/", 0) != 0) return path;
  return std::getenv("CARDORA_TEST_SECOND_CLIENT_TMPDIR") + path.substr(first.size());
}

}  // namespace cardora::platform::host::testing

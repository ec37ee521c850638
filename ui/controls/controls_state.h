// The controls layer's whole module-wide state, in one place: the parameter
// blocks of its controls and the services they stand on. Controls() reaches
// the one instance; ControlsReset() puts every field back to the default
// written here, so that a test can begin from a known state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/host_files.h"

namespace cardora::ui::controls {

// Fills path with the current directory, absolute, "/" at the root; returns 0
// or a DOS error number.
using CurrentDirectoryQuery = int16_t (*)(std::string& path);

struct ControlsState {
  // Where CurrentPath and the directory list learn the current directory. The
  // host's query; a test puts another in its place to have a directory listed
  // as if it were the root.
  CurrentDirectoryQuery current_directory = platform::host::HostCurrentDirectory;
};

ControlsState& Controls();
void ControlsReset();

}  // namespace cardora::ui::controls

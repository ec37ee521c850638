// Where the program's own data files (icons, the cover picture, the font
// file) live: the directory named by CARDORA_DATA; otherwise the build tree's
// data directory when the running program was built there; otherwise the
// directory they were installed in (the build tree's when nothing has been
// installed).
#pragma once

#include <string>

namespace cardora::ui::screen {

// The data directory, always ending in "/".
std::string DataDirectory();

// The path of the data file `name` in the data directory, found as the system
// finds the files it reads (an exact name, else the one entry that differs only
// in letter case); empty when there is none.
std::string FindDataFile(const std::string& name);

}  // namespace cardora::ui::screen

// A database file is made under a private name beside its own and gets its
// own name only when it is complete, so that no program ever sees it half
// made and a program that dies while making it leaves nothing under that
// name.
#pragma once

#include <cstdint>
#include <string>

namespace cardora::isam {

// The private name a new file is made under: the file's name, "-new-" and a
// few random letters.
std::string UnpublishedName(const std::string& file_name);
// IsamOpen of a file that no other program can see yet: its changes are
// written straight to it, without a journal.
int16_t OpenUnpublished(const std::string& file_name, int16_t& slot);
// The file open in slot under its private name gets file_name (only when
// nothing of that name exists: -5), forced to disk as the durability level
// says; from then on its changes are journaled.
int16_t Publish(int16_t slot, const std::string& file_name);

}  // namespace cardora::isam

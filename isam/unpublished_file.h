// A database file is made under a private name beside its own and gets its
// own name only when it is complete, so that no program ever sees it half
// made and a program that dies while making it leaves nothing under that
// name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/isam.h"

namespace cardora::isam {

// The private name a new file is made under: the file's name, "-new-" and a
// few random letters.
std::string UnpublishedName(const std::string& file_name);
// IsamOpen of a file that no other program can see yet: its changes are
// written straight to it, without a journal.
int16_t OpenUnpublished(const std::string& file_name, int16_t& slot);
// Makes a new record file and its indexes, as IsamCreateDatabase does, under
// the private name of file_name (UnpublishedName), and leaves it open in
// slot under that name (the slot's file name), not published (file_name
// itself may exist); on a failure nothing is left behind.
int16_t CreateUnpublished(const std::string& file_name, int32_t& block_size, int32_t& initial_size,
                          std::vector<FieldDef>& fields, int16_t index_capacity,
                          const std::vector<IndexDef>& indexes, int16_t& slot);
// The file open in slot under its private name gets file_name (only when
// nothing of that name exists: -5), forced to disk as the durability level
// says; from then on its changes are journaled.
int16_t Publish(int16_t slot, const std::string& file_name);

}  // namespace cardora::isam

// Whether a database file is a card database, from the engine's description
// of it (isam/file_description.h). The tools ask before the engine opens a
// file, since opening writes the header.
#pragma once

#include <optional>
#include <string>

#include "isam/file_description.h"

namespace cardora::tools {

using isam::BlockTypeName;
using isam::DatabaseInfo;
using isam::FieldInfo;
using isam::IndexInfo;

// The reason a described file is not a card database (the three text fields
// id, picture and info of 6, 25 and 525 bytes and the index "id"), or nullopt.
std::optional<std::string> CardDatabaseMismatch(const DatabaseInfo& info);

}  // namespace cardora::tools

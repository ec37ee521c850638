// Whether a database file is a card database, from what the engine's
// inspection says of it (isam/inspection.h). The tools ask before the engine
// opens a file, since opening writes the header.
#pragma once

#include <optional>
#include <string>

#include "isam/inspection.h"

namespace cardora::tools {

using isam::BlockTypeName;
using isam::DatabaseInfo;
using isam::FieldInfo;
using isam::IndexInfo;

// The reason a described file is not a card database (the three text fields
// id, picture and info of 6, 25 and 525 bytes and the index "id"), or nullopt.
std::optional<std::string> CardDatabaseMismatch(const DatabaseInfo& info);

}  // namespace cardora::tools

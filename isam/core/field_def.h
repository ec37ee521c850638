// A field definition as callers hand it to record file creation. One of the
// few storage-core headers the engine's public interface offers its callers.
#pragma once

#include <cstdint>
#include <string>

namespace cardora::isam::core {

struct FieldDef {
  std::string name;  // at most 30 characters significant
  int16_t field_type = 0;
  int32_t length = 0;  // replaced by the engine for types with an implied length
  int32_t offset = 0;  // set by the engine: sum of the lengths before it
};

}  // namespace cardora::isam::core

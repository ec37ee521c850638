// For tests that write a database file byte by byte: the file put into the
// engine as if it had been opened, without the checks of opening.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "isam/core/engine_state.h"
#include "isam/core/file_context.h"
#include "isam/services/file_services.h"
#include "isam/services/services.h"

namespace cardora::isam::core::testing {

// Starts the engine with the file at path in slot 1 (described by state,
// whose handle is filled in here) and makes it current; reload_index_names
// as for FileSelect.
inline void AttachToSlotOne(const std::string& path, FileState state, bool reload_index_names) {
  services::ServiceInit();
  EngineGlobals& engine = Engine();
  engine.engine_state = kEngineStarted;
  engine.max_files = 2;
  engine.slots.assign(3, SlotTable());
  int16_t handle = 0;
  ASSERT_EQ(services::FileOpen(path, 0, handle), 0);
  state.handle = handle;
  engine.slots[1].file_state = state.ToBytes();
  engine.slots[1].cursor_state = CursorState().ToBytes();
  engine.open_count = 1;
  ASSERT_EQ(BufferEnsure(engine.block_buffer, state.block_size, 0), 0);
  ASSERT_EQ(BufferEnsure(engine.slot_map, 512, 2), 0);
  ASSERT_EQ(FileSelect(1, "", reload_index_names, false), 0);
}

}  // namespace cardora::isam::core::testing

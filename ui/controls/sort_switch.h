// The sort switch of the lists (the file and directory lists, the text box's
// Sort, a combo's ListSort): ascending or descending by character code; any
// other value keeps the order the lines are in.
#pragma once

#include <cstdint>

namespace cardora::ui::controls {

inline constexpr int16_t kSortAscending = -1;
inline constexpr int16_t kSortDescending = -2;

}  // namespace cardora::ui::controls

// The tick clock of a display: BIOS clock ticks since local midnight, the
// unit of every time setting of the toolkit.
//
// Reached through the display: CurrentDisplay().Clock().Ticks(). Each back
// end brings its own clock: the window reads the time of day (and shows a
// frame that is due first, so that a program waiting on the clock alone still
// has its drawing shown); the headless back end keeps a virtual clock that
// every reading moves on.
#pragma once

#include <cstdint>

#include "platform/host/host_clock.h"

namespace cardora::platform {

inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // 18.2065...
inline constexpr int32_t kTicksPerDay = host::kTicksPerDay;     // 1572480

class TickClock {
 public:
  virtual ~TickClock() = default;
  // Ticks since local midnight, 0 .. 1572479, wrapping at midnight.
  virtual int32_t Ticks() = 0;
};

// The headless back end's clock. It starts at 0 and moves on by
// 1 / kReadingsPerTick of a tick at every reading, so that a wait on the
// clock ends; tests and the input script move it further.
class VirtualClock final : public TickClock {
 public:
  static constexpr int kReadingsPerTick = 4;

  int32_t Ticks() override;
  // The clock without moving it on.
  int32_t Peek() const;
  // Sets the time (taken modulo a day).
  void Set(int32_t ticks);
  // Moves the time on by `ticks` (nothing for ticks <= 0).
  void Advance(int32_t ticks);

 private:
  int64_t readings_ = 0;  // the time in 1 / kReadingsPerTick ticks
};

// Ticks of the local time of day now.
int32_t LocalTimeTicks();

}  // namespace cardora::platform

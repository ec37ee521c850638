/*
 * Derives the virtual time from a count of readings, four to a tick, wrapped at a day, so it moves
 * only when read, set or advanced; the local time comes from the host.
 */
#include "platform/clock.h"

namespace cardora::platform {

int32_t VirtualClock::Ticks() {
  const int32_t now = Peek();
  ++readings_;
  return now;
}

int32_t VirtualClock::Peek() const {
  return static_cast<int32_t>((readings_ / kReadingsPerTick) % kTicksPerDay);
}

void VirtualClock::Set(int32_t ticks) {
  ticks %= kTicksPerDay;
  if (ticks < 0) ticks += kTicksPerDay;
  readings_ = static_cast<int64_t>(ticks) * kReadingsPerTick;
}

void VirtualClock::Advance(int32_t ticks) {
  if (ticks > 0) readings_ += static_cast<int64_t>(ticks) * kReadingsPerTick;
}

int32_t LocalTimeTicks() {
  return host::HostTickCount();
}

}  // namespace cardora::platform

// The tick clock of the host: BIOS-style ticks, 18.2 per second since local
// midnight, 1572480 a day, restarting at 0 at midnight.
#pragma once

#include <cstdint>

namespace cardora::platform::host {

inline constexpr int32_t kTicksPerDay = 1572480;

// Ticks of the local time of day now: 0 .. kTicksPerDay - 1.
int32_t HostTickCount();

// Ticks for a local time of day (hour 0-23, minute, second, nanoseconds);
// a leap second or any value beyond the day is held at the last tick.
int32_t TicksFromTimeOfDay(int hour, int minute, int second, long nanoseconds);

// The local calendar date now: year (four digits), month 1-12, day 1-31.
struct HostDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};
HostDate HostLocalDate();

// Sleeps about that many milliseconds (resumed when a signal interrupts it).
void HostSleepMilliseconds(int milliseconds);

}  // namespace cardora::platform::host

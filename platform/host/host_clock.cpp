/*
 * Reads the host's clock as day ticks or as a date, and sleeps. HostTickCount takes the local time
 * apart and leaves the arithmetic to TicksFromTimeOfDay, which can thus be tested with fixed
 * times.
 */
#include "platform/host/host_clock.h"

#include <cerrno>
#include <ctime>

namespace cardora::platform::host {

int32_t TicksFromTimeOfDay(int hour, int minute, int second, long nanoseconds) {
  // The 64-bit type is needed for the product below: noon is 43200000 ms, and times 182 that
  // exceeds 32 bits.
  const int64_t milliseconds =
      (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * 1000 + nanoseconds / 1000000;
  if (milliseconds <= 0) return 0;
  // 18.2 ticks a second: 182 ticks every 10000 ms.
  const int64_t ticks = milliseconds * 182 / 10000;
  return ticks >= kTicksPerDay ? kTicksPerDay - 1 : static_cast<int32_t>(ticks);
}

int32_t HostTickCount() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (localtime_r(&now.tv_sec, &local) == nullptr) return 0;
  return TicksFromTimeOfDay(local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec);
}

HostDate HostLocalDate() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return HostDate{};
  // tm counts years from 1900 and months from 0.
  return HostDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void HostSleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep stores the unslept time in left, so a retry sleeps only the remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace cardora::platform::host

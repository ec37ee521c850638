/*
 * Turns a tone, the bell or a whole tune into ToneEvents and passes them in order to the back
 * end's Sound.
 */
#include "platform/sound.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"

namespace cardora::platform {

void ToneGenerator::Tone(int frequency, double ticks) {
  if (!std::isfinite(ticks) || ticks <= 0) return;
  ticks = std::min(ticks, 65535.0);
  ToneEvent tone;
  tone.seconds = ticks / kTicksPerSecond;
  // A frequency out of range still takes its time as a rest, so later events keep their place.
  if (frequency < 37 || frequency > 32767) {
    tone.kind = ToneEvent::Kind::kRest;
  } else {
    tone.frequency = frequency;
  }
  Sound(tone);
}

void ToneGenerator::Bell() {
  Sound(ToneEvent{ToneEvent::Kind::kBell, 800, 0.25});
}

void ToneGenerator::Play(std::string_view tune) {
  for (const ToneEvent& tone : ParsePlayTune(tune))
    Sound(tone);
}

}  // namespace cardora::platform

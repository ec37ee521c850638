// The tone generator of a display: tones, the bell and tunes in PLAY
// notation (the refusal tune "L48N62L48N52", the two tones after a save).
//
// Reached through the display: CurrentDisplay().Sound(). Tones are queued one
// after another and do not hold up the program. Each back end brings its own
// generator: the window plays square waves on the default audio device when
// there is one (silent otherwise); the headless back end records what would
// sound (RecordedTones).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cardora::platform {

struct ToneEvent {
  enum class Kind : uint8_t { kTone, kBell, kRest } kind = Kind::kTone;
  int frequency = 0;     // Hz (0 for a rest)
  double seconds = 0.0;  // how long it sounds
};

// The notes of a tune in PLAY notation (tempo 120, octave 4, length 4, normal
// articulation at start): N0-N84 (N0 a rest), A-G with #, + or -, O, <, >, L,
// T, P, dots, MN, ML, MS, MF, MB. Unknown characters are skipped; bad numbers
// are ignored. Rests between articulated notes come out as kRest events.
std::vector<ToneEvent> ParsePlayTune(std::string_view tune);
// Frequency of PLAY note n (1..84; 37 = middle C, 62 = about 1109 Hz).
double PlayNoteFrequency(int note);

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;

  // A tone of `frequency` Hz (37..32767; others are a rest) lasting `ticks`
  // (at most 65535; nothing for a length that is not positive).
  void Tone(int frequency, double ticks);
  void Bell();
  // A tune in PLAY notation (ParsePlayTune).
  void Play(std::string_view tune);

 protected:
  // The back end's output of one event.
  virtual void Sound(const ToneEvent& tone) = 0;
};

// The headless back end's generator: every event is kept.
class RecordedTones final : public ToneGenerator {
 public:
  const std::vector<ToneEvent>& Tones() const { return tones_; }
  void Clear() { tones_.clear(); }

 protected:
  void Sound(const ToneEvent& tone) override { tones_.push_back(tone); }

 private:
  std::vector<ToneEvent> tones_;
};

}  // namespace cardora::platform

// The classic PLAY notation, turned into tones and rests.
#include <cctype>
#include <cmath>

#include "platform/sound.h"

namespace cardora::platform {

// Each step of 12 doubles the frequency: note 49 gives 2^1 * 261.63, about 523.25 Hz.
double PlayNoteFrequency(int note) {
  // Note 37 is middle C (octave 3, note C); twelve notes to the octave.
  return 261.6255653 * std::pow(2.0, (note - 37) / 12.0);
}

namespace {

// Reads the tune once from left to right. position_ is the shared cursor that every helper moves
// past what it takes, while tempo, length, octave and articulation stay in force until the tune
// changes them.
class TuneReader {
 public:
  explicit TuneReader(std::string_view tune) : tune_(tune) {}

  std::vector<ToneEvent> Read() {
    while (position_ < tune_.size()) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tune_[position_++])));
      switch (c) {
        case 'T': {
          int tempo = 0;
          // Number takes the digits even when the value is out of range, so T999 is skipped as a
          // whole and the old tempo stays.
          if (Number(tempo) && tempo >= 32 && tempo <= 255) tempo_ = tempo;
          break;
        }
        case 'L': {
          int length = 0;
          if (Number(length) && length >= 1 && length <= 64) length_ = length;
          break;
        }
        case 'O': {
          int octave = 0;
          if (Number(octave) && octave >= 0 && octave <= 6) octave_ = octave;
          break;
        }
        case '>':
          if (octave_ < 6) ++octave_;
          break;
        case '<':
          if (octave_ > 0) --octave_;
          break;
        case 'N': {
          int note = -1;
          if (Number(note) && note >= 0 && note <= 84) {
            // Dots are read only after an accepted number; dots left behind by a refused one fall
            // to the default case and are skipped.
            Sound(note, length_, Dots());
          }
          break;
        }
        case 'P': {
          int length = 0;
          if (Number(length) && length >= 1 && length <= 64) {
            Rest(NoteSeconds(length, Dots()));
          }
          break;
        }
        case 'M':
          Articulation();
          break;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
          Letter(c);
          break;
        default:
          break;  // blanks and anything unknown
      }
    }
    // A member is not moved from on return by itself, so the move avoids copying the events. It
    // also empties the reader's result, which makes Read a call for one use.
    return std::move(events_);
  }

 private:
  bool Number(int& value) {
    std::size_t start = position_;
    long v = 0;
    while (position_ < tune_.size() && std::isdigit(static_cast<unsigned char>(tune_[position_]))) {
      // Stops adding digits once v reaches 100000 but still steps over them, so v stays at 999999
      // or less and cannot overflow.
      if (v < 100000) v = v * 10 + (tune_[position_] - '0');
      ++position_;
    }
    if (position_ == start) return false;
    value = static_cast<int>(v);
    return true;
  }

  int Dots() {
    int dots = 0;
    while (position_ < tune_.size() && tune_[position_] == '.') {
      ++dots;
      ++position_;
    }
    return dots;
  }

  void Articulation() {
    if (position_ >= tune_.size()) return;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tune_[position_])));
    if (c == 'N') {
      fraction_ = 7.0 / 8.0;
    } else if (c == 'L') {
      fraction_ = 1.0;
    } else if (c == 'S') {
      fraction_ = 3.0 / 4.0;
    } else if (c != 'F' && c != 'B') {
      // The letter stays unread, so in "MA" the A is then played as a note. F and B are taken
      // without changing anything.
      return;
    }
    ++position_;
  }

  void Letter(char c) {
    static constexpr int kOffsets[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int semitone = kOffsets[c - 'A'];
    if (position_ < tune_.size()) {
      char sign = tune_[position_];
      if (sign == '#' || sign == '+') {
        ++semitone;
        ++position_;
      } else if (sign == '-') {
        --semitone;
        ++position_;
      }
    }
    int length = length_;
    int given = 0;
    if (Number(given) && given >= 1 && given <= 64) length = given;
    // C in octave 3 gives 3 * 12 + 0 + 1 = 37. A sign may cross the octave: B# there gives 49, the
    // C above.
    int note = octave_ * 12 + semitone + 1;
    // C- in octave 0 comes to 0, which Sound would take as a rest, so it is raised to 1; B# in
    // octave 6 comes to 85 and is lowered to 84.
    if (note < 1) note = 1;
    if (note > 84) note = 84;
    Sound(note, length, Dots());
  }

  double NoteSeconds(int length, int dots) const {
    // A whole note is four beats. Length 4 at tempo 120 lasts 0.5 s, with one dot 0.75 s and with
    // two 0.875 s. The callers' range checks keep both divisors above 0.
    double seconds = 4.0 / length * 60.0 / tempo_;
    double extra = seconds;
    for (int i = 0; i < dots; ++i) {
      extra /= 2;
      seconds += extra;
    }
    return seconds;
  }

  void Sound(int note, int length, int dots) {
    double seconds = NoteSeconds(length, dots);
    if (note == 0) {
      Rest(seconds);
      return;
    }
    ToneEvent tone;
    tone.frequency = static_cast<int>(std::lround(PlayNoteFrequency(note)));
    tone.seconds = seconds * fraction_;
    events_.push_back(tone);
    // The note and its gap together last the full time: 0.5 s at 7/8 becomes 0.4375 s of tone and
    // 0.0625 s of rest. Legato leaves no gap.
    if (fraction_ < 1.0) Rest(seconds * (1.0 - fraction_));
  }

  void Rest(double seconds) {
    ToneEvent rest;
    rest.kind = ToneEvent::Kind::kRest;
    rest.seconds = seconds;
    events_.push_back(rest);
  }

  std::string_view tune_;
  std::size_t position_ = 0;
  int tempo_ = 120;
  int length_ = 4;
  int octave_ = 4;
  double fraction_ = 7.0 / 8.0;
  std::vector<ToneEvent> events_;
};

}  // namespace

std::vector<ToneEvent> ParsePlayTune(std::string_view tune) {
  return TuneReader(tune).Read();
}

}  // namespace cardora::platform

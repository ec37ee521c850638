// Tones, the bell and tunes in PLAY notation.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

TEST(Tones, TunesBellsAndTonesAreRecorded) {
  HeadlessDisplay display;
  display.Sound().Play("L48N62L48N52");
  const auto& tones = display.Sound().Tones();
  ASSERT_EQ(tones.size(), 4u);  // note, its gap, note, its gap
  EXPECT_EQ(tones[0].frequency, 1109);
  EXPECT_EQ(tones[2].frequency, 622);
  EXPECT_EQ(tones[1].kind, ToneEvent::Kind::kRest);
  // A 1/48 note at tempo 120 lasts 2 s / 48 with gap.
  EXPECT_NEAR(tones[0].seconds + tones[1].seconds, 2.0 / 48, 1e-9);
  display.Sound().Clear();
  display.Sound().Tone(5000, 1);
  display.Sound().Bell();
  display.Sound().Tone(10, 2);  // below the audible range: a rest
  ASSERT_EQ(display.Sound().Tones().size(), 3u);
  EXPECT_EQ(display.Sound().Tones()[0].frequency, 5000);
  EXPECT_NEAR(display.Sound().Tones()[0].seconds, 1 / kTicksPerSecond, 1e-9);
  EXPECT_EQ(display.Sound().Tones()[1].kind, ToneEvent::Kind::kBell);
  EXPECT_EQ(display.Sound().Tones()[2].kind, ToneEvent::Kind::kRest);
  // Letters, octaves, sharps, rests, dots, tempo.
  auto notes = ParsePlayTune("T60 O2 MLA4. P8 >C# N0 xyz L999 O9");
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].frequency, 220);
  EXPECT_NEAR(notes[0].seconds, 1.5, 1e-9) << "quarter at 60 dotted, legato";
  EXPECT_EQ(notes[1].kind, ToneEvent::Kind::kRest);
  EXPECT_EQ(notes[2].frequency, 277);
  EXPECT_EQ(notes[3].kind, ToneEvent::Kind::kRest);
  EXPECT_NEAR(PlayNoteFrequency(46), 440.0, 1e-6);
}

}  // namespace
}  // namespace cardora::platform

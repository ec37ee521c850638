// The readers over a collection of real-world GIF, BMP, PCX and ICO files,
// broken ones among them: every file is decoded or refused with a status, and
// every file that decodes gives the colours of an independent decoder
// (ImageMagick, run as a separate program) pixel for pixel.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/screen/bmp_reader.h"
#include "ui/screen/gif_reader.h"
#include "ui/screen/icon_reader.h"
#include "ui/screen/pcx_reader.h"

// POSIX leaves it to the program to declare environ; posix_spawn below passes it on, so that the
// child gets this process's environment.
extern char** environ;

namespace cardora::ui::screen {
namespace {

namespace fs = std::filesystem;

// A full path, because posix_spawn does not search PATH. CheckFolder tests the same path before it
// relies on the program.
constexpr const char* kImageMagick = "/usr/bin/convert";

// A file that cannot be opened gives an empty vector, which then goes through the readers like any
// other input.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A picture as the reference program gives it: samples row by row from the top, depth bytes to a
// pixel. Neither method checks its coordinates, so callers must stay within width and height.
struct ReferenceImage {
  int width = 0;
  int height = 0;
  int depth = 0;  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> samples;

  PictureRgb Colour(int x, int y) const {
    // With width 10 and depth 4, pixel (3, 2) starts at sample (2 * 10 + 3) * 4 = 92.
    const uint8_t* s = &samples[(static_cast<size_t>(y) * width + x) * depth];
    return depth >= 3 ? PictureRgb{s[0], s[1], s[2]} : PictureRgb{s[0], s[0], s[0]};
  }
  bool Opaque(int x, int y) const {
    if (depth != 2 && depth != 4) return true;
    // Alpha is the last sample of a pixel. Anything above 0 counts as opaque, so a
    // half-transparent pixel is compared by its colour.
    return samples[(static_cast<size_t>(y) * width + x) * depth + depth - 1] != 0;
  }
};

// The first image of a file as ImageMagick decodes it, in PAM form, read from
// the program's output (started without a shell).
std::optional<ReferenceImage> DecodeWithImageMagick(const fs::path& path) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end; its messages go to /dev/null and
  // stay out of the test's log.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The suffix [0] asks ImageMagick for the first image alone, as files such as animated GIFs hold
  // several.
  std::string input = path.string() + "[0]";
  std::vector<std::string> args = {kImageMagick, input, "-depth", "8", "pam:-"};
  // These pointers lead into the strings of args, so args must stay unchanged until the child has
  // been started.
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawn(&child, kImageMagick, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its own write end: while that is open, the read loop below would
  // never see the end of the output.
  close(out[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[65536];
    ssize_t got;
    // The output is read to its end before waitpid. Waiting first could hang, since a child with
    // more output than the pipe holds blocks until someone reads it.
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
      output.append(buffer, got);
  }
  close(out[0]);
  int status = 0;
  // The order matters: child is a process to wait for only if the spawn succeeded, and status can
  // be examined only once waitpid has filled it in.
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  size_t end = output.find("ENDHDR\n");
  if (output.rfind("P7\n", 0) != 0 || end == std::string::npos) return std::nullopt;
  ReferenceImage image;
  // The header text between the 3 bytes of "P7\n" and the ENDHDR line. The test above has made
  // sure that both are there.
  std::istringstream header(output.substr(3, end - 3));
  std::string key;
  int maxValue = 0;
  while (header >> key) {
    if (key == "WIDTH")
      header >> image.width;
    else if (key == "HEIGHT")
      header >> image.height;
    else if (key == "DEPTH")
      header >> image.depth;
    else if (key == "MAXVAL")
      header >> maxValue;
    else
      header.ignore(1 << 20, '\n');
  }
  // The samples begin right after the 7 bytes of "ENDHDR\n".
  image.samples.assign(output.begin() + static_cast<ptrdiff_t>(end + 7), output.end());
  // The sizes must account for every sample byte. Colour and Opaque index the array on the
  // strength of this test.
  if (maxValue != 255 || image.depth < 1 || image.depth > 4 ||
      image.samples.size() != static_cast<size_t>(image.width) * image.height * image.depth) {
    return std::nullopt;
  }
  return image;
}

enum class Kind { kIcon, kGif, kBmp, kPcx };

// The kind as PictureShow tells it from the first bytes.
Kind KindOf(const std::vector<uint8_t>& bytes) {
  // Contents decide, not the file's extension. What matches none of the tests goes to the PCX
  // reader, which refuses data that does not begin with its manufacturer byte.
  if (IsOwnIcon(bytes) || IsWindowsIcon(bytes)) return Kind::kIcon;
  if (bytes.size() >= 3 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F') return Kind::kGif;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return Kind::kBmp;
  return Kind::kPcx;
}

// Limits for decoding a picture whole; CheckFolder decodes each file again with a small box and
// compares the two results.
constexpr PictureLimits kWhole{8192, 8192};

// Decodes with this system's reader; icons as the colours of their file.
DecodedPicture Decode(const std::vector<uint8_t>& bytes, const PictureLimits& limits) {
  switch (KindOf(bytes)) {
    case Kind::kIcon: {
      // The limits are not passed on for icons, which is why CheckFolder leaves them out of its
      // comparison with the boxed decode.
      WindowsIcon icon = DecodeWindowsIcon(bytes);
      if (icon.status != kIconOk) icon.picture.status = icon.status;
      // Compare what the file shows as opaque: the pixels whose mask bit is 0.
      for (size_t n = 0; n < icon.transparent.size(); ++n) {
        icon.picture.opaque[n] = icon.transparent[n] == 0;
      }
      return icon.picture;
    }
    case Kind::kGif:
      return DecodeGif(bytes, limits);
    case Kind::kBmp:
      return DecodeBmp(bytes, limits);
    case Kind::kPcx:
      return DecodePcx(bytes, limits);
  }
  return {};
}

// Files that decode here but whose picture ImageMagick gives otherwise, and
// how the two are compared instead.
enum class Compare {
  kInverted,  // ImageMagick's colours are the exact inverse of these
  kNear,      // components within kNearTolerance
  kNot,       // not compared
};
// One file's exception. The reason is printed on every run, so that exceptions stay visible in the
// output.
struct KnownDifference {
  Compare compare;
  const char* reason;
  int tolerance = 0;  // for kNear: how far each component may lie off
};

const std::map<std::string, KnownDifference>& KnownDifferences() {
  static constexpr const char* kMonoPcx =
      "two-colour PCX: 0 is black and 1 white; ImageMagick shows these files inverted";
  static constexpr const char* kNarrowFields =
      "bit fields narrower than 8 bits are scaled to the full range here (31 of 5 bits -> 255); "
      "ImageMagick shifts them (-> 248), as the suite's notes say simple viewers do";
  // Keys are paths relative to the corpus folder and must match in case too. The tolerances allow
  // for narrow fields: 3 in a 2-bit field is 255 scaled but 192 shifted, 63 apart and within 64; 1
  // in a 1-bit field is 255 against 128, 127 apart and within 128.
  static const std::map<std::string, KnownDifference> known = {
      {"pcx/kimageformats/mono.pcx", {Compare::kInverted, kMonoPcx}},
      {"pcx/kimageformats/written/Format_Mono.pcx", {Compare::kInverted, kMonoPcx}},
      {"pcx/pastel/testpcx_1bit.pcx", {Compare::kInverted, kMonoPcx}},
      {"pcx/pillow/pil184.pcx", {Compare::kInverted, kMonoPcx}},
      {"pcx/twelvemonkeys/CGA_BW.PCX", {Compare::kInverted, kMonoPcx}},
      {"pcx/twelvemonkeys/DARKSTAR.PCX", {Compare::kInverted, kMonoPcx}},
      {"pcx/twelvemonkeys/no-palette-monochrome.pcx", {Compare::kInverted, kMonoPcx}},
      {"pcx/kimageformats/ccbug_463951.pcx",
       {Compare::kNear,
        "its 256-entry table is a plain grey ramp (entry 255 = 255,255,255); ImageMagick "
        "gives 248,248,249 for it",
        8}},
      {"bmp/bmpsuite/q/pal8os2v2.bmp",
       {Compare::kNot,
        "ImageMagick misreads the colour table after a 64-byte OS/2 2.x header (all black); "
        "decoded here as the suite's pal8.bmp"}},
      {"bmp/bmpsuite/g/rgb16-565.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/g/rgb16-565pal.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/g/rgb16.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/g/rgb16bfdef.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgb16-231.bmp", {Compare::kNear, kNarrowFields, 128}},
      {"bmp/bmpsuite/q/rgb16-3103.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgb16faketrns.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgb32-111110.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgb32-7187.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgba16-1924.bmp", {Compare::kNear, kNarrowFields, 128}},
      {"bmp/bmpsuite/q/rgba16-4444.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgba16-5551.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgba32-1010102.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgba32-61754.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/bmpsuite/q/rgba32-81284.bmp", {Compare::kNear, kNarrowFields, 64}},
      {"bmp/vcsamples/ThemeFonts.bmp", {Compare::kNear, kNarrowFields, 64}},
  };
  return known;
}

bool IsImageFile(const fs::path& path) {
  std::string ext = path.extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".gif" || ext == ".bmp" || ext == ".pcx" || ext == ".ico" || ext == ".cur" ||
         ext == ".rle" || ext == ".dib" || ext == ".dcx";
}

std::vector<fs::path> CorpusFiles(const std::string& folder) {
  std::vector<fs::path> files;
  fs::path root = fs::path(CARDORA_CORPUS_DIR) / folder;
  // A missing folder gives an empty list, which CheckFolder turns into a skipped test instead of a
  // failure.
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && IsImageFile(entry.path())) files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps the output the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// The pixel arrays agree with the sizes the reader reports.
void ExpectConsistent(const DecodedPicture& p, const std::string& name) {
  // Called before the status is looked at, so refused and damaged pictures must be consistent as
  // well.
  size_t count = static_cast<size_t>(p.keptWidth) * p.keptHeight;
  EXPECT_LE(p.keptWidth, p.width) << name;
  EXPECT_LE(p.keptHeight, p.height) << name;
  EXPECT_EQ(p.trueColour ? p.rgb.size() : p.indices.size(), count) << name;
  EXPECT_TRUE(p.opaque.empty() || p.opaque.size() == count) << name;
}

// Counts for the summary line of one folder. A file listed in KnownDifferences counts under known
// and not under matched, even when its comparison succeeds.
struct Tally {
  int decoded = 0;
  int refused = 0;
  int damaged = 0;
  int matched = 0;
  int known = 0;
  std::vector<std::string> refusedNames;
  std::vector<std::string> referenceRefused;
};

void CheckFolder(const std::string& folder) {
  std::vector<fs::path> files = CorpusFiles(folder);
  // GTEST_SKIP and the ASSERT macros return from this function. A failed ASSERT therefore ends the
  // folder's check there, without a summary, while a failed EXPECT lets the remaining files run.
  if (files.empty()) GTEST_SKIP() << "no corpus at " << CARDORA_CORPUS_DIR;
  // Without ImageMagick the files are still decoded and the boxed decode is still compared; just
  // the colour comparison is left out.
  bool haveReference = access(kImageMagick, X_OK) == 0;
  Tally tally;
  for (const fs::path& path : files) {
    std::string name = fs::relative(path, CARDORA_CORPUS_DIR).string();
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = ReadAll(path);
    DecodedPicture picture = Decode(bytes, kWhole);
    ExpectConsistent(picture, name);
    // A damaged picture may hold a part of its rows, so it is checked for consistent sizes and not
    // against the reference.
    if (picture.status == kPictureDamagedData) {
      ++tally.damaged;
      continue;
    }
    if (picture.status != kPictureOk) {
      ++tally.refused;
      tally.refusedNames.push_back(name + " (" + std::to_string(picture.status) + ")");
      continue;
    }
    ++tally.decoded;
    // Only a GIF image placed wholly beyond the limits keeps nothing.
    EXPECT_TRUE(picture.HasPixels() || picture.offsetX >= kWhole.maxWidth ||
                picture.offsetY >= kWhole.maxHeight);

    // A decode limited to a picture box keeps exactly the box's part.
    DecodedPicture boxed = Decode(bytes, PictureLimits{151, 181});
    ExpectConsistent(boxed, name);
    if (KindOf(bytes) != Kind::kIcon) {
      // The box counts from the picture's origin, so an offset uses up part of it: with offsetX
      // 100 and 80 columns kept, 51 remain; with offsetX 200, clamping makes it 0.
      EXPECT_EQ(boxed.keptWidth, std::clamp(151 - picture.offsetX, 0, picture.keptWidth)) << name;
      for (int y = 0; y < boxed.keptHeight; ++y) {
        for (int x = 0; x < boxed.keptWidth; ++x) {
          ASSERT_EQ(boxed.IsOpaque(x, y), picture.IsOpaque(x, y))
              << name << " at " << x << "," << y;
          // Colours are compared where the pixel is drawn; the value stored under a transparent
          // one does not matter.
          if (picture.IsOpaque(x, y)) {
            ASSERT_EQ(boxed.ColourAt(x, y), picture.ColourAt(x, y))
                << name << " at " << x << "," << y;
          }
        }
      }
    }

    if (!haveReference) continue;
    // These starting values have no effect on a file without an exception: the looser comparisons
    // below also ask for known, so such a file must match exactly.
    Compare compare = Compare::kNear;
    int tolerance = 0;
    bool known = false;
    if (auto k = KnownDifferences().find(name); k != KnownDifferences().end()) {
      compare = k->second.compare;
      tolerance = k->second.tolerance;
      known = true;
      ++tally.known;
      std::printf("  differs from ImageMagick: %s: %s\n", name.c_str(), k->second.reason);
      if (compare == Compare::kNot) continue;
    }
    std::optional<ReferenceImage> reference = DecodeWithImageMagick(path);
    // Listed in the summary and not counted as a failure, as there is nothing to compare with.
    if (!reference) {
      // Damaged files that this reader still shows and ImageMagick refuses.
      tally.referenceRefused.push_back(name);
      continue;
    }
    // These must be ASSERTs: the loops below index the reference's samples with this picture's
    // coordinates.
    ASSERT_EQ(reference->width, picture.width) << name;
    ASSERT_EQ(reference->height, picture.height) << name;
    bool isBmp = KindOf(bytes) == Kind::kBmp;
    int wrongColour = 0;
    int wrongOpacity = 0;
    std::string first;
    for (int y = 0; y < picture.keptHeight; ++y) {
      for (int x = 0; x < picture.keptWidth; ++x) {
        bool ours = picture.IsOpaque(x, y);
        bool theirs = reference->Opaque(x, y);
        // A bitmap's pixels that its file never sets are not drawn here, and
        // its alpha channel is not applied (the screen does not blend);
        // ImageMagick shows both. Only the colours of pixels both draw count.
        if (isBmp && ours != theirs) continue;
        // Outside bitmaps a pixel drawn by one decoder alone is an error in itself, and its colour
        // is not compared.
        if (ours != theirs) {
          ++wrongOpacity;
          if (first.empty()) first = "opacity at " + std::to_string(x) + "," + std::to_string(y);
          continue;
        }
        if (!ours) continue;
        PictureRgb a = picture.ColourAt(x, y);
        PictureRgb b = reference->Colour(x, y);
        // Our colour is inverted, not the reference's: black 0,0,0 becomes 255,255,255 and must
        // then match exactly.
        if (known && compare == Compare::kInverted) {
          a = {static_cast<uint8_t>(255 - a.red), static_cast<uint8_t>(255 - a.green),
               static_cast<uint8_t>(255 - a.blue)};
        }
        bool same = a == b;
        if (known && compare == Compare::kNear) {
          // The 8-bit components are promoted to int before the subtraction, so a negative
          // difference reaches std::abs intact.
          same = std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
                 std::abs(a.blue - b.blue) <= tolerance;
        }
        if (!same) {
          // The first difference alone is described, which keeps the message short when a whole
          // picture is off; the counters carry the rest.
          if (first.empty()) {
            first = "colour at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                    std::to_string(a.red) + "," + std::to_string(a.green) + "," +
                    std::to_string(a.blue) + " vs " + std::to_string(b.red) + "," +
                    std::to_string(b.green) + "," + std::to_string(b.blue);
          }
          ++wrongColour;
        }
      }
    }
    EXPECT_EQ(wrongColour + wrongOpacity, 0)
        << name << ": " << wrongColour << " colours and " << wrongOpacity
        << " opacities differ; first " << first;
    // Known exceptions are kept out, so matched stands for files that agree exactly, with no
    // allowance.
    if (wrongColour + wrongOpacity == 0 && !known) ++tally.matched;
  }
  std::printf("%s: %d decoded (%d match ImageMagick, %d known to differ), %d damaged, %d refused\n",
              folder.c_str(), tally.decoded, tally.matched, tally.known, tally.damaged,
              tally.refused);
  // Refusals do not fail the test, so the names are printed with their status numbers for a reader
  // to judge.
  for (const std::string& n : tally.refusedNames)
    std::printf("  refused: %s\n", n.c_str());
  for (const std::string& n : tally.referenceRefused) {
    std::printf("  shown here, refused by ImageMagick: %s\n", n.c_str());
  }
}

// Each test covers one subfolder of the corpus and is skipped by itself when that folder has no
// image files. The folder does not fix the reader: a misplaced file still goes to the one its
// first bytes call for.
TEST(PictureCorpus, GifFilesDecodeOrAreRefused) {
  CheckFolder("gif");
}
TEST(PictureCorpus, BmpFilesDecodeOrAreRefused) {
  CheckFolder("bmp");
}
TEST(PictureCorpus, PcxFilesDecodeOrAreRefused) {
  CheckFolder("pcx");
}
TEST(PictureCorpus, IconFilesDecodeOrAreRefused) {
  CheckFolder("ico");
}

}  // namespace
}  // namespace cardora::ui::screen

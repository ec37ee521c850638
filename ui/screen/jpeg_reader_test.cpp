/*
 * Tests the JPEG decoder on files encoded in memory, so no sample photos are needed. Quadrants
 * draws four coloured fields, MakeJpeg encodes them with libjpeg and may add an EXIF orientation,
 * and Near compares single decoded pixels with some tolerance, as JPEG is lossy. Since the four
 * corners differ in colour, a mirrored or turned result shows up at once. The tests cover colours,
 * reduction to a box, the eight orientations and damaged or oversized files.
 */
#include "ui/screen/jpeg_reader.h"

#include <cstdio>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace cardora::ui::screen {
namespace {

// A JPEG of the image (RGB, or grey from the red component) at quality 95,
// with an EXIF block giving the orientation when one is asked for.
std::vector<uint8_t> MakeJpeg(const RgbaImage& image, bool grey = false, int orientation = 0) {
  // Uses libjpeg's standard error manager, whose fatal errors end the process, so an encoder
  // failure stops the whole test program instead of failing one test.
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and sampling factors
  // follow because this call would overwrite them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // No chroma subsampling, so that small coloured areas keep their colours.
  for (int c = 0; c < info.num_components; ++c)
    info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  if (orientation != 0) {
    // "Exif\0\0", a little-endian TIFF header and one directory entry.
    const uint8_t exif[] = {'E', 'x',  'i',  'f', 0,
                            0,   'I',  'I',  42,  0,
                            8,   0,    0,    0,   1,
                            0,   0x12, 0x01, 3,   0,
                            1,   0,    0,    0,   static_cast<uint8_t>(orientation),
                            0,   0,    0,    0,   0,
                            0,   0};
    // A marker may be written only after jpeg_start_compress and before the first row. The block
    // is 32 bytes long, with the orientation at byte 24: 6 of signature, 8 of header, 2 of entry
    // count and 8 into the entry.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  // Sized for RGB; a grey row uses just the first third.
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  while (info.next_scanline < info.image_height) {
    const uint8_t* in =
        image.rgba.data() + static_cast<size_t>(info.next_scanline) * image.width * 4;
    for (int32_t x = 0; x < image.width; ++x) {
      if (grey) {
        row[x] = in[x * 4];
      } else {
        for (int c = 0; c < 3; ++c)
          row[x * 3 + c] = in[x * 4 + c];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // jpeg_mem_dest allocates the buffer with malloc and sets its final address and size when
  // compression finishes, so the copy comes after jpeg_finish_compress and the buffer is released
  // with free.
  std::vector<uint8_t> out(memory, memory + size);
  std::free(memory);
  return out;
}

// Four quadrants: red top left, green top right, blue bottom left, white
// bottom right.
RgbaImage Quadrants(int32_t width, int32_t height) {
  RgbaImage image{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      std::array<uint8_t, 4> pixel = !bottom ? (right ? std::array<uint8_t, 4>{0, 255, 0, 255}
                                                      : std::array<uint8_t, 4>{255, 0, 0, 255})
                                             : (right ? std::array<uint8_t, 4>{255, 255, 255, 255}
                                                      : std::array<uint8_t, 4>{0, 0, 255, 255});
      // Pixels are appended row by row from the top, giving the layout that MakeJpeg indexes.
      image.rgba.insert(image.rgba.end(), pixel.begin(), pixel.end());
    }
  }
  return image;
}

// The colour at a pixel, each component within 12 of what is expected.
::testing::AssertionResult Near(const RgbaImage& image, int32_t x, int32_t y,
                                std::array<int, 3> expected) {
  const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  for (int c = 0; c < 3; ++c) {
    // Alpha must be exactly 255, while the colours may be off by up to 12.
    if (std::abs(p[c] - expected[c]) > 12 || p[3] != 255) {
      return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << int{p[0]} << " "
                                           << int{p[1]} << " " << int{p[2]} << " " << int{p[3]};
    }
  }
  return ::testing::AssertionSuccess();
}

constexpr std::array<int, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kWhite{255, 255, 255};

// The quadrant borders at x = 32 and y = 24 fall on the edges of JPEG's 8 x 8 blocks, so no block
// mixes two colours. The grey file is made from the red component, so red turns white and green
// turns black.
TEST(JpegReader, PhotosComeInTheirColoursAndGreyOnesInGrey) {
  RgbaImage image;
  ASSERT_EQ(DecodeJpeg(MakeJpeg(Quadrants(64, 48)), 0, 0, image), kPictureOk);
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  EXPECT_TRUE(Near(image, 8, 8, kRed));
  EXPECT_TRUE(Near(image, 56, 8, kGreen));
  EXPECT_TRUE(Near(image, 8, 40, kBlue));
  EXPECT_TRUE(Near(image, 56, 40, kWhite));
  ASSERT_EQ(DecodeJpeg(MakeJpeg(Quadrants(64, 48), true), 0, 0, image), kPictureOk);
  EXPECT_TRUE(Near(image, 8, 8, {255, 255, 255}));
  EXPECT_TRUE(Near(image, 56, 8, {0, 0, 0}));
}

TEST(JpegReader, LargePhotosAreDecodedReducedButStillCoverTheBox) {
  const std::vector<uint8_t> jpeg = MakeJpeg(Quadrants(800, 800));
  struct Case {
    // The photo is square, so width is the expected height as well.
    int32_t cover_width, cover_height, width;
  };
  // A box of 400 x 400 is just covered by half size. With 401 x 10 half size is one pixel too
  // narrow, so the photo stays whole although the height would allow more. 10 x 10 stops at 1/8,
  // the strongest reduction, and 0 x 0 asks for none.
  const Case cases[] = {
      {0, 0, 800}, {150, 180, 200}, {400, 400, 400}, {401, 10, 800}, {10, 10, 100}};
  for (const Case& c : cases) {
    RgbaImage image;
    ASSERT_EQ(DecodeJpeg(jpeg, c.cover_width, c.cover_height, image), kPictureOk);
    EXPECT_EQ(image.width, c.width) << c.cover_width << "x" << c.cover_height;
    EXPECT_EQ(image.height, c.width);
    EXPECT_TRUE(Near(image, image.width - 4, image.height - 4, kWhite));
  }
}

TEST(JpegReader, ExifOrientationTurnsThePhotoUpright) {
  // The stored 64 x 48 quadrants, and where each corner's colour ends up.
  struct Case {
    int orientation;
    int32_t width, height;
    // Three corners are enough to tell the eight orientations apart. For orientation 6 the stored
    // bottom left (blue) comes to the top left, the stored top left (red) to the top right and the
    // stored bottom right (white) to the bottom left.
    std::array<int, 3> top_left, top_right, bottom_left;
  };
  const Case cases[] = {
      {1, 64, 48, kRed, kGreen, kBlue},   {2, 64, 48, kGreen, kRed, kWhite},
      {3, 64, 48, kWhite, kBlue, kGreen}, {4, 64, 48, kBlue, kWhite, kRed},
      {5, 48, 64, kRed, kBlue, kGreen},   {6, 48, 64, kBlue, kRed, kWhite},
      {7, 48, 64, kWhite, kGreen, kBlue}, {8, 48, 64, kGreen, kWhite, kRed},
  };
  for (const Case& c : cases) {
    RgbaImage image;
    ASSERT_EQ(DecodeJpeg(MakeJpeg(Quadrants(64, 48), false, c.orientation), 0, 0, image),
              kPictureOk);
    // Stops the test on a wrong width, since the pixel positions below are worked out from the
    // expected one.
    ASSERT_EQ(image.width, c.width) << c.orientation;
    EXPECT_EQ(image.height, c.height) << c.orientation;
    EXPECT_TRUE(Near(image, 4, 4, c.top_left)) << c.orientation;
    EXPECT_TRUE(Near(image, c.width - 5, 4, c.top_right)) << c.orientation;
    EXPECT_TRUE(Near(image, 4, c.height - 5, c.bottom_left)) << c.orientation;
  }
}

TEST(JpegReader, DamagedFilesGiveTheirStatusOrWhatCouldBeRead) {
  const std::vector<uint8_t> jpeg = MakeJpeg(Quadrants(256, 192));
  RgbaImage image;
  EXPECT_EQ(DecodeJpeg(std::vector<uint8_t>{'B', 'M', 0, 0}, 0, 0, image), kPictureNotThisKind);
  // The first 20 bytes are the start marker and the JFIF block, so the data ends before a frame
  // header; libjpeg finds no image and reports a fatal error.
  EXPECT_EQ(DecodeJpeg(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20), 0, 0, image),
            kPictureDamagedData);
  EXPECT_FALSE(image.HasPixels());
  // Cut in the middle of its data: the rows before the cut are there.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 3 / 4));
  // Data that runs out in the middle of a scan is just a warning to libjpeg, which makes up the
  // remaining rows, so the status is still kPictureOk.
  ASSERT_EQ(DecodeJpeg(cut, 0, 0, image), kPictureOk);
  EXPECT_TRUE(Near(image, 8, 8, kRed));
  // A frame header claiming 65500 x 65500 pixels is refused before decoding.
  std::vector<uint8_t> huge = jpeg;
  // Looks for the baseline frame header FF C0, starting after the two-byte start marker. Its
  // height is at bytes 5-6 and its width at 7-8, high byte first, so FF DC in both gives 65500.
  for (size_t at = 2; at + 8 < huge.size(); ++at) {
    if (huge[at] == 0xFF && huge[at + 1] == 0xC0) {
      huge[at + 5] = huge[at + 7] = 0xFF;
      huge[at + 6] = huge[at + 8] = 0xDC;
      break;
    }
  }
  // 65500 is the largest side libjpeg accepts. A larger one would fail in jpeg_read_header and
  // give kPictureDamagedData, so the pixel limit would go untested; the 0 x 0 box keeps the size
  // from being reduced.
  EXPECT_EQ(DecodeJpeg(huge, 0, 0, image), kPictureBadSize);
}

}  // namespace
}  // namespace cardora::ui::screen

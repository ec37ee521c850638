/*
 * Turns JPEG bytes into an upright, opaque RGBA image through libjpeg. DecodeJpeg checks the first
 * bytes, sets its error trap, reads the header, picks a reduction and checks the resulting size;
 * then ReadRows fills the pixel buffer and Upright turns it. Fatal libjpeg errors, the scan limit
 * and DecodeJpeg's own refusals share one way out: a longjmp to the setjmp point, which destroys
 * the decompressor and returns the current status. Code that such a jump can leave must therefore
 * hold no local objects with destructors.
 */
#include "ui/screen/jpeg_reader.h"

// jpeglib.h needs the standard I/O declarations first.
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace cardora::ui::screen {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the decoder.
struct ErrorTrap {
  // Must stay the first member: info->err points here, and the callbacks cast that pointer back to
  // the whole ErrorTrap to reach the jump buffer.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->back, 1);
}

// Takes libjpeg's warnings and trace messages and drops them, so damaged data that libjpeg can get
// past neither prints anything nor stops the decoding.
void NoMessage(j_common_ptr, int) {}

// A progressive file of endless scans would hold the decoder for a long time;
// real photos have about ten.
constexpr int kMaxScans = 1000;

// Installed as the progress monitor, which libjpeg calls while it works; input_scan_number counts
// the scans met so far, so the 1001st ends the decoding as a fatal error would.
void CountScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->back, 1);
  }
}

// libjpeg's own work memory is bounded too.
constexpr long kMaxDecoderMemory = 256L * 1024 * 1024;

// The EXIF orientation (1-8) of an APP1 marker, or 1.
int ExifOrientation(const jpeg_saved_marker_ptr markers) {
  for (jpeg_saved_marker_ptr m = markers; m != nullptr; m = m->next) {
    // 14 bytes are the 6-byte Exif signature and the 8-byte TIFF header, so the reads of tiff[0],
    // tiff[1] and u32(4) below stay inside the data. An APP1 marker of another kind is passed
    // over.
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 ||
        std::memcmp(m->data, "Exif\0\0", 6) != 0) {
      continue;
    }
    const uint8_t* tiff = m->data + 6;
    const size_t size = m->data_length - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    // Both readers give 0 past the end, so a cut block reads as no directory or no entries. The
    // bytes 12 01 give 0x0112 in little-endian order.
    const auto u16 = [&](size_t at) -> uint32_t {
      if (at + 2 > size) return 0;
      return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
    };
    const auto u32 = [&](size_t at) -> uint32_t {
      if (at + 4 > size) return 0;
      return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    const uint32_t directory = u32(4);
    if (directory == 0 || directory >= size) return 1;
    const uint32_t entries = u16(directory);
    for (uint32_t e = 0; e < entries; ++e) {
      const size_t entry = directory + 2 + static_cast<size_t>(e) * 12;
      if (entry + 12 > size) break;
      if (u16(entry) == 0x0112) {
        // The value field starts 8 bytes into the 12-byte entry. A 16-bit value fills its first
        // two bytes in either byte order, so u16 reads it correctly for both.
        const uint32_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
      }
    }
    return 1;
  }
  return 1;
}

// The image turned as an EXIF orientation says, so that it stands upright.
RgbaImage Upright(RgbaImage image, int orientation) {
  if (orientation <= 1) return image;
  const bool swap = orientation >= 5;
  RgbaImage out{swap ? image.height : image.width, swap ? image.width : image.height,
                std::vector<uint8_t>(image.rgba.size())};
  // Walks the output and finds the stored pixel (sx, sy) for each place, so no output pixel is
  // left unset. With a stored 64 x 48 image and orientation 6 the output is 48 x 64, and its top
  // left (0, 0) comes from stored (0, 47), the bottom left.
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      int32_t sx = x;
      int32_t sy = y;
      switch (orientation) {
        case 2:
          sx = image.width - 1 - x;
          break;
        case 3:
          sx = image.width - 1 - x;
          sy = image.height - 1 - y;
          break;
        case 4:
          sy = image.height - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = image.height - 1 - x;
          break;
        case 7:
          sx = image.width - 1 - y;
          sy = image.height - 1 - x;
          break;
        case 8:
          sx = image.width - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      std::memcpy(out.rgba.data() + (static_cast<size_t>(y) * out.width + x) * 4,
                  image.rgba.data() + (static_cast<size_t>(sy) * image.width + sx) * 4, 4);
    }
  }
  return out;
}

// The pixel rows of the started decompression as RGBA; CMYK as Adobe writes
// it (inverted) when the file carries Adobe's marker.
bool ReadRows(jpeg_decompress_struct& info, std::vector<uint8_t>& rgba, std::vector<uint8_t>& row) {
  const size_t width = info.output_width;
  const int components = info.output_components;
  // The row buffer belongs to DecodeJpeg because jpeg_read_scanlines may jump out of this
  // function, which would skip the destructor of a vector made here.
  row.assign(width * components, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const size_t y = info.output_scanline;
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    uint8_t* out = rgba.data() + y * width * 4;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* in = row.data() + x * components;
      if (components == 4) {
        // Both ink and k end up as amounts of light, 255 meaning no ink, so their product scaled
        // back to 0-255 is the colour. 128 and 128 give (16384 + 127) / 255 = 64.
        const int k = info.saw_Adobe_marker ? in[3] : 255 - in[3];
        for (int c = 0; c < 3; ++c) {
          const int ink = info.saw_Adobe_marker ? in[c] : 255 - in[c];
          out[x * 4 + c] = static_cast<uint8_t>((ink * k + 127) / 255);
        }
      } else {
        std::memcpy(out + x * 4, in, 3);
      }
      out[x * 4 + 3] = 255;
    }
  }
  return true;
}

}  // namespace

bool IsJpeg(std::span<const uint8_t> file) {
  return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

int16_t DecodeJpeg(std::span<const uint8_t> file, int32_t cover_width, int32_t cover_height,
                   RgbaImage& image) {
  image = {};
  if (!IsJpeg(file)) return kPictureNotThisKind;
  // Everything the jump back may leave behind is made before the jump point.
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  jpeg_progress_mgr progress{};
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> row;
  // Volatile because it may change between setjmp and longjmp; an ordinary local would have no
  // dependable value after the jump.
  volatile int16_t status = kPictureDamagedData;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpBack;
  trap.manager.emit_message = NoMessage;
  // Zero on the first pass, 1 after a jump. Destroying is sound even if jpeg_create_decompress
  // itself failed, since info starts zeroed and libjpeg skips a null memory manager.
  if (setjmp(trap.back) != 0) {
    jpeg_destroy_decompress(&info);
    rgba.clear();
    return status;
  }
  jpeg_create_decompress(&info);
  // Limit and progress monitor are set after jpeg_create_decompress, which creates info.mem and
  // clears the other fields except err and client_data.
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  progress.progress_monitor = CountScans;
  info.progress = &progress;
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  // Has to come before jpeg_read_header, which otherwise discards APP1 markers; 0xFFFF is enough
  // to keep a marker at its full length.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  const int orientation = ExifOrientation(info.marker_list);
  const bool turned = orientation >= 5;
  // The cover box is given upright but libjpeg's sizes are as stored, so orientations 5-8 swap it:
  // 300 x 400 upright asks for 400 x 300 stored.
  const int64_t want_width = turned ? cover_height : cover_width;
  const int64_t want_height = turned ? cover_width : cover_height;
  unsigned int denominator = 1;
  // Halves while both sides would still cover the box. For 800 x 800 and a box of 150 x 180, 400
  // and 200 pass but 100 does not, so the denominator stays at 4.
  while (denominator < 8 && want_width > 0 && want_height > 0 &&
         info.image_width / (denominator * 2) >= want_width &&
         info.image_height / (denominator * 2) >= want_height) {
    denominator *= 2;
  }
  info.scale_num = 1;
  info.scale_denom = denominator;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Works out the reduced size without starting the decoder, so the limit applies to the reduced
  // image and is checked before the pixel buffer is allocated.
  jpeg_calc_output_dimensions(&info);
  if (info.output_width == 0 || info.output_height == 0 ||
      static_cast<int64_t>(info.output_width) * info.output_height > kPhotoMaxPixels) {
    status = kPictureBadSize;
    std::longjmp(trap.back, 1);
  }
  jpeg_start_decompress(&info);
  rgba.assign(static_cast<size_t>(info.output_width) * info.output_height * 4, 0);
  if (!ReadRows(info, rgba, row)) std::longjmp(trap.back, 1);
  jpeg_finish_decompress(&info);
  RgbaImage decoded{static_cast<int32_t>(info.output_width),
                    static_cast<int32_t>(info.output_height), std::move(rgba)};
  // Frees libjpeg's memory before Upright allocates its second pixel buffer.
  jpeg_destroy_decompress(&info);
  image = Upright(std::move(decoded), orientation);
  return kPictureOk;
}

}  // namespace cardora::ui::screen

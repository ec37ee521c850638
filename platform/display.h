// Display and input services: the one place where the toolkit meets a screen,
// a mouse, a keyboard, a clock, a tone generator and a printer.
//
// A `Display` owns a framebuffer of 640x480 or 640x350 pixels (one byte per
// pixel holding the colour number 0-15), a 16-entry palette of 6-bit red,
// green and blue, the spare display memory, the 80x25 text screen, the mouse
// driver state and the BIOS-style keyboard queue. All drawing is done here on
// the framebuffer; the two back ends only differ in where the frame goes and
// where input, time and sound come from:
//
//   - a window (SDL2): the frame is scaled by a whole factor and presented when
//     the program polls input, at most about 60 times a second; a poll that
//     finds nothing sleeps briefly, so a program waiting for the user uses next
//     to no CPU;
//   - headless: no window; input comes from a script (CARDORA_SCRIPT) or from a
//     test (HeadlessDisplay in platform/headless_display.h), time is a virtual
//     clock, tones are recorded, and screenshots are written as PNG.
//
// One instance is current for the whole process (CurrentDisplay). Coordinates
// are screen pixels, (0, 0) top left, rectangles include both edges. Drawing
// outside the screen is clipped; no call fails on a bad coordinate or colour
// (colours are taken modulo 16).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/builtin_fonts.h"

namespace cardora::platform {

// ---------------------------------------------------------------------------
// Modes, sizes, adapter

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeightVga = 480;
inline constexpr int kScreenHeightEga = 350;

// Screen modes by their BIOS-style numbers.
inline constexpr int kModeText = 0;  // 80x25 text, drawn with the 8x16 font (640x400)
inline constexpr int kModeEga = 9;   // 640x350, 16 colours
inline constexpr int kModeVga = 12;  // 640x480, 16 colours

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

// Answers of the adapter query: VGA on a colour display, or EGA on a colour
// display (CARDORA_ADAPTER=ega: only 640x350 can be set).
inline constexpr int kAdapterVgaColour = 32;
inline constexpr int kAdapterEgaColour = 8;

// A palette entry: red, green, blue of 0-63 each.
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using Palette = std::array<PaletteEntry, 16>;

// The adapter's own palette at every mode set: the standard 16-colour VGA
// palette (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 dark grey, 9-15 the light colours, 15 white).
Palette StandardVgaPalette();

// 8-bit screen value of a 6-bit palette component (0 -> 0, 63 -> 255).
inline uint8_t EightBitFromSixBit(uint8_t value) {
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}

// ---------------------------------------------------------------------------
// Drawing state

// Logical operation of line, box, filled box, circle, arc, ellipse and pixel
// drawing with the screen (the plane operation of the display).
enum class PlaneOp : uint8_t { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };

// Action of a block put.
enum class PutAction : uint8_t {
  kPset = 0,    // the image's colours replace the screen
  kPreset = 1,  // the inverted colours (15 - c) replace the screen
  kAnd = 2,     // screen AND image colour
  kOr = 3,      // screen OR image colour
  kXor = 4,     // screen XOR image colour
};

// Style mask of a solid line; 52428 (0xCCCC) draws alternate pairs of pixels.
inline constexpr uint16_t kSolidLine = 0xFFFF;
inline constexpr uint16_t kDottedLine = 52428;

// ---------------------------------------------------------------------------
// Block-image format (the format of ScreenGet/ScreenPut and of icon files)
//
//   bytes 0-1   width in pixels, 16-bit little-endian
//   bytes 2-3   height in rows, 16-bit little-endian
//   then, for each row from the top, the row's bytes of colour plane 0, then
//   plane 1, then plane 2, then plane 3; each plane row is (width + 7) / 8
//   bytes, the most significant bit of a byte the leftmost pixel; bits past the
//   width in the last byte are 0 when written and ignored when read.
//
// Plane p holds bit p of the colour number: colour = b0 + 2 b1 + 4 b2 + 8 b3.
// Total length: 4 + height x 4 x ((width + 7) / 8) bytes.

inline constexpr int kBlockImageHeaderBytes = 4;
inline int BlockImageRowBytes(int width) {
  return (width + 7) / 8;
}
inline std::size_t BlockImageSize(int width, int height) {
  if (width <= 0 || height <= 0) return kBlockImageHeaderBytes;
  return kBlockImageHeaderBytes +
         static_cast<std::size_t>(height) * 4 * static_cast<std::size_t>(BlockImageRowBytes(width));
}
// Width and height from an image's header; false when the buffer is shorter
// than the header or than the length the header implies.
bool BlockImageDimensions(std::span<const uint8_t> image, int& width, int& height);

// ---------------------------------------------------------------------------
// Keyboard codes
//
// The queue holds BIOS-style keys: a character code (a code page 437 byte) and
// a scan code. Peek and read report the character code of a key that has one,
// otherwise the negative scan code. Ctrl+A..Ctrl+Z are 1..26.

namespace keys {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
inline constexpr int kCtrlBackspace = 127;

// Keys without a character code: the negative scan code.
inline constexpr int kShiftTab = -15;
inline constexpr int kF1 = -59;  // F1..F10 = -59..-68
inline constexpr int kF10 = -68;
inline constexpr int kHome = -71;
inline constexpr int kUp = -72;
inline constexpr int kPgUp = -73;
inline constexpr int kLeft = -75;
inline constexpr int kRight = -77;
inline constexpr int kEnd = -79;
inline constexpr int kDown = -80;
inline constexpr int kPgDn = -81;
inline constexpr int kIns = -82;
inline constexpr int kDel = -83;
inline constexpr int kShiftF1 = -84;  // Shift+F1..F10 = -84..-93
inline constexpr int kCtrlF1 = -94;   // Ctrl+F1..F10 = -94..-103
inline constexpr int kAltF1 = -104;   // Alt+F1..F10 = -104..-113
inline constexpr int kCtrlLeft = -115;
inline constexpr int kCtrlRight = -116;
inline constexpr int kCtrlEnd = -117;
inline constexpr int kCtrlPgDn = -118;
inline constexpr int kCtrlHome = -119;
inline constexpr int kAlt1 = -120;  // Alt+1..Alt+9, Alt+0 = -120..-129
inline constexpr int kCtrlPgUp = -132;
inline constexpr int kF11 = -133;
inline constexpr int kF12 = -134;
}  // namespace keys

// Scan code of a letter key (Alt+letter reports it negated): 'a'..'z' or
// 'A'..'Z'; 0 for anything else. Alt+A = -30, Alt+X = -45, Alt+Q = -16.
int LetterScanCode(char letter);

// A key in the BIOS buffer.
struct BiosKey {
  uint8_t character = 0;  // 0 for a key without a character code
  uint8_t scan = 0;
  // The code peek and read report: the character code, or -scan.
  int Code() const { return character != 0 ? character : -static_cast<int>(scan); }
  // A key from such a code (scan codes of character keys are not kept).
  static BiosKey FromCode(int code);
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

inline constexpr int kKeyBufferSize = 15;

// ---------------------------------------------------------------------------
// Mouse

inline constexpr int kMouseLeft = 1;  // button bits of the state
inline constexpr int kMouseRight = 2;
inline constexpr int kMouseMiddle = 4;

struct MouseStatus {
  int x = 0;
  int y = 0;
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// Releases of one button since the last ask: how many, and where the last one
// happened.
struct MouseReleaseInfo {
  int count = 0;
  int x = 0;
  int y = 0;
};

// A pointer shape: 16 rows of screen mask, then 16 rows of cursor mask, bit 15
// the leftmost pixel; hot spot = the pixel of the shape (0-based column and
// row) that marks the position. Per pixel the screen is ANDed with the
// screen-mask bit (0 -> black) and then XORed with the cursor-mask bit (1 ->
// every plane inverted).
struct PointerShape {
  std::array<uint16_t, 32> masks{};
  int hot_x = 0;
  int hot_y = 0;
};

// Everything the driver keeps; saved and restored as a whole.
struct MouseDriverState {
  bool visible = false;
  bool enabled = true;
  int x = 0;
  int y = 0;
  int min_x = 0, min_y = 0, max_x = kScreenWidth - 1, max_y = kScreenHeightVga - 1;
  PointerShape shape;
  std::array<MouseReleaseInfo, 3> releases{};  // left, right, middle
};

// ---------------------------------------------------------------------------
// Tones

struct ToneEvent {
  enum class Kind : uint8_t { kTone, kBell, kRest } kind = Kind::kTone;
  int frequency = 0;     // Hz (0 for a rest)
  double seconds = 0.0;  // how long it sounds
};

// Ticks and seconds.
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // 18.2065...
inline constexpr int32_t kTicksPerDay = 1572480;

// The notes of a tune in PLAY notation (tempo 120, octave 4, length 4, normal
// articulation at start): N0-N84 (N0 a rest), A-G with #, + or -, O, <, >, L,
// T, P, dots, MN, ML, MS, MF, MB. Unknown characters are skipped; bad numbers
// are ignored. Rests between articulated notes come out as kRest events.
std::vector<ToneEvent> ParsePlayTune(std::string_view tune);
// Frequency of PLAY note n (1..84; 37 = middle C, 62 = about 1109 Hz).
double PlayNoteFrequency(int note);

// The printer error raised when a printout cannot be delivered (DOS-style
// "Device fault").
inline constexpr int16_t kPrinterError = 25;

// ---------------------------------------------------------------------------
// The display

class Display {
 public:
  Display();
  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Which back end: "window" or "headless".
  virtual const char* BackEndName() const = 0;

  // --- modes -------------------------------------------------------------

  // 32 (VGA colour) or 8 (EGA colour, CARDORA_ADAPTER=ega).
  int AdapterClass() const { return adapter_class_; }
  // Sets text mode (0), 640x350 (9) or 640x480 (12): the screen is cleared to
  // colour 0, the palette is the standard one, the plane operation replace.
  // False (nothing changes) for another mode or 640x480 on an EGA adapter.
  bool SetMode(int mode);
  int Mode() const { return mode_; }
  int Width() const { return kScreenWidth; }
  // Rows of the graphics screen (480 or 350; 400 in text mode).
  int Height() const { return height_; }
  bool IsTextMode() const { return mode_ == kModeText; }

  // --- palette -----------------------------------------------------------

  // Components are taken modulo 64; colour numbers outside 0-15 do nothing.
  void SetPaletteEntry(int colour, int red, int green, int blue);
  PaletteEntry GetPaletteEntry(int colour) const;
  const Palette& CurrentPalette() const { return palette_; }
  void ResetPalette();  // the standard VGA palette

  // --- framebuffer -------------------------------------------------------

  // Height() rows of 640 bytes, colour numbers 0-15 (graphics modes).
  std::span<const uint8_t> Framebuffer() const { return framebuffer_; }
  std::span<uint8_t> MutableFramebuffer();
  void Clear(int colour = 0);

  // --- drawing (graphics modes) -------------------------------------------

  // The plane operation used by every following pixel, line, box, filled box,
  // circle, arc and ellipse until it is set again.
  void SetPlaneOp(PlaneOp op) { plane_op_ = op; }
  PlaneOp CurrentPlaneOp() const { return plane_op_; }

  void SetPixel(int x, int y, int colour);
  // Colour at x, y; -1 off the screen.
  int GetPixel(int x, int y) const;
  // A line from (x1, y1) to (x2, y2); bit 15 of the style decides the first
  // pixel, bit 14 the next, and so on around. Each pixel is drawn once.
  void Line(int x1, int y1, int x2, int y2, int colour, uint16_t style = kSolidLine);
  // The outline of the rectangle; the style runs on along the four sides (top,
  // right, bottom, left). Corner pixels are drawn once, so XOR twice restores.
  void Box(int x1, int y1, int x2, int y2, int colour, uint16_t style = kSolidLine);
  // The whole rectangle, solid.
  void FilledBox(int x1, int y1, int x2, int y2, int colour);
  // Circle, arc and ellipse: centre, radius, colour, start and end angle in
  // degrees (0 = right, counter-clockwise as seen on the screen; an arc from
  // start to end, crossing 0 when end < start; 0 to 360, or any span of 360 or
  // more, is the whole figure), aspect = vertical / horizontal radius (aspect
  // up to 1: the horizontal radius is `radius`; above 1: the vertical radius
  // is `radius`). Centre and radii are taken to the nearest pixel. Each pixel
  // is drawn once, so XOR twice restores.
  void Ellipse(double cx, double cy, double radius, int colour, double start_degrees = 0.0,
               double end_degrees = 360.0, double aspect = 1.0);
  void Circle(double cx, double cy, double radius, int colour) { Ellipse(cx, cy, radius, colour); }
  void Arc(double cx, double cy, double radius, int colour, double start_degrees,
           double end_degrees) {
    Ellipse(cx, cy, radius, colour, start_degrees, end_degrees);
  }
  // Fills from (x, y) over every 4-connected pixel not of the border colour.
  // Nothing when the start lies off the screen or on the border colour.
  void FloodFill(int x, int y, int fill_colour, int border_colour);

  // Block get: the rectangle (corners in any order, clipped to the screen) as
  // a block image; a rectangle wholly off the screen gives a 0 x 0 image.
  std::vector<uint8_t> GetBlock(int x1, int y1, int x2, int y2) const;
  // Block put at x, y (top left); parts off the screen are clipped. False and
  // nothing drawn when the image is malformed (shorter than its header says)
  // or the action is not one of the five.
  bool PutBlock(int x, int y, std::span<const uint8_t> image, PutAction action);

  // Glyph drawing: character code `code` of the table with its top-left corner
  // at pixel x, y; foreground and background colours, background -1 leaves
  // the pixels under the glyph's blank bits untouched. Clipped.
  void DrawGlyph(int x, int y, uint8_t code, const FontTable& font, int foreground, int background);
  // The bytes of `text` one after the other, 8 pixels apart.
  void DrawText(int x, int y, std::string_view text, const FontTable& font, int foreground,
                int background);

  // --- byte-aligned copies and spare display memory ----------------------
  //
  // The spare display memory is four planes of kSparePlaneBytes bytes. A
  // rectangle of `width_bytes` bytes (8 pixels each) and `rows` rows starting
  // at byte column left_byte (x = 8 left_byte) and row top is stored packed at
  // byte offset `store` of every plane: row r, byte b at store + r x
  // width_bytes + b, in the same bit order as the block-image format. Parts of
  // the rectangle off the screen or past the end of a plane are skipped.

  static constexpr std::size_t kSparePlaneBytes = 65536;
  void CopyToSpare(int left_byte, int top, int width_bytes, int rows, std::size_t store);
  void CopyFromSpare(int left_byte, int top, int width_bytes, int rows, std::size_t store);
  // Direct access to one plane (0-3) of spare memory, to move a copy in and out.
  std::span<uint8_t> SparePlane(int plane);
  // Moves a byte-aligned rectangle of the screen by dx bytes and dy rows
  // (overlap handled; the uncovered part keeps its pixels).
  void MoveBytes(int left_byte, int top, int width_bytes, int rows, int dx_bytes, int dy_rows);

  // --- text mode ---------------------------------------------------------
  //
  // 80x25 cells of a character byte and an attribute (foreground + 16 x
  // background). In a graphics mode the text is drawn on the graphics screen
  // in rows of 16 pixels and columns of 8 with the 8x16 font.

  void TextLocate(int row, int column);  // 1-based, clamped to the screen
  int TextRow() const { return text_row_; }
  int TextColumn() const { return text_column_; }
  void TextSetColour(int foreground, int background);
  void TextClear();  // clears the text screen (the graphics screen in a graphics mode)
  // Writes bytes at the cursor; CR goes to column 1, LF to the next row, the
  // screen scrolls up past row 25.
  void TextPrint(std::string_view text);
  // Character and attribute of a cell (1-based).
  uint8_t TextCharAt(int row, int column) const;
  uint8_t TextAttributeAt(int row, int column) const;
  // The rows of the text screen that hold text, trailing blanks removed, each
  // ended by "\n", converted to UTF-8 (what the program leaves in the terminal
  // when it ends; written to standard output by Shutdown).
  std::string TextScreenTranscript() const;

  // --- mouse ---------------------------------------------------------------
  //
  // Without a mouse (MousePresent 0) every call does nothing and the state is
  // position 0, 0 and no buttons.

  // Resets the driver (hidden, centre of the screen, full range, no releases)
  // and answers the button count (0: no mouse).
  int MouseReset();
  int MouseButtonCount() const { return mouse_buttons_available_; }
  void MouseShow();
  void MouseHide();
  bool MouseVisible() const { return mouse_.visible; }
  // Polls input; the position in screen pixels and the buttons held.
  MouseStatus MouseState();
  // Releases of button 0 (left), 1 (right) or 2 (middle) since the last call
  // for that button; the count starts again at 0.
  MouseReleaseInfo MouseReleases(int button);
  void MouseSetPosition(int x, int y);
  // The pointer stays inside the rectangle (corners in any order).
  void MouseSetRange(int x1, int y1, int x2, int y2);
  void MouseSetShape(const PointerShape& shape);
  MouseDriverState MouseSaveState() const { return mouse_; }
  void MouseRestoreState(const MouseDriverState& state);
  // Driver off: the pointer disappears and the mouse reads as released at its
  // last position; on: as before.
  void MouseEnable(bool enabled);

  // --- keyboard ------------------------------------------------------------

  // Every call polls input first.
  int KeyCount();
  // Code of the next key without removing it (character code, or the negative
  // scan code), 0 when none waits.
  int KeyPeek();
  // Removes and returns the next key as a one-character string or NUL plus
  // scan code; empty when none waits.
  std::string KeyRead();
  // Removes the next key and returns its code (as KeyPeek), 0 when none.
  int KeyReadCode();
  void KeyFlush();
  // Puts keys back at the front of the queue, so that the first of them is
  // read next; keys that find the queue full are dropped. Returns how many
  // were taken.
  int KeyPushBack(std::span<const BiosKey> keys);
  bool KeyPushBack(BiosKey key) { return KeyPushBack(std::span<const BiosKey>(&key, 1)) == 1; }
  // An Alt key is held now.
  bool AltHeld();
  // True once after Alt was pressed and released with no other key between;
  // the mark is cleared by this call and by any key put in the queue.
  bool TakeAltAlone();

  // --- clock ---------------------------------------------------------------

  // Ticks since local midnight (18.2 per second), 0 .. 1572479, wrapping at
  // midnight. The headless back end answers with its virtual clock.
  virtual int32_t Ticks() = 0;

  // --- tones ---------------------------------------------------------------

  // A tone of `frequency` Hz (37..32767; others are silent) lasting `ticks`.
  // Tones are queued one after another and do not hold up the program.
  void Tone(int frequency, double ticks);
  void Bell();
  // A tune in PLAY notation (ParsePlayTune).
  void Play(std::string_view tune);

  // --- printer ---------------------------------------------------------------

  // Sends a printout: appended to the file named by CARDORA_PRINTER, or fed to
  // `lp` (started without a shell) on its standard input. 0, or kPrinterError
  // when the text could not be delivered.
  int16_t PrintText(std::string_view text);

  // --- the frame, events, close requests --------------------------------------

  // Looks at the input devices (done by every keyboard and mouse call); shows
  // the frame when it changed, at most about 60 times a second; when nothing
  // came in it sleeps a little (window back end).
  void Poll();
  // A close request arrived (window closed, SIGINT, SIGTERM, SIGHUP, the end of
  // a headless script or its `quit`). It stays set; the program honours it
  // where it waits for input.
  bool CloseRequested() const;
  void RequestClose();

  // Shows the frame now (window), whatever the rate limit.
  void Present();
  // The frame as it would be shown: Width() x Height() RGB triples, 8 bits
  // each (palette applied, the pointer drawn where it is shown, the text
  // screen drawn with the 8x16 font in text mode).
  std::vector<uint8_t> ComposeFrame() const;
  int FrameHeight() const;
  // Writes ComposeFrame() to a PNG file; false when it cannot be written.
  bool WriteScreenshot(const std::string& path) const;

  // Called once at the program's end: writes the text screen's transcript to
  // standard output when the program ends in text mode, and lets the back end
  // close its window and audio. Safe to call more than once.
  void Shutdown();

 protected:
  // Back-end hooks.
  // Collects input into the queues; `may_sleep` when the caller found nothing
  // waiting (the back end may then wait briefly for an event).
  virtual void PumpEvents(bool may_sleep) = 0;
  virtual void ShowFrame() {}
  virtual void SoundTone(const ToneEvent& tone) = 0;
  virtual void ShutdownBackEnd() {}
  // Called when the program looked at the keyboard or the mouse (headless
  // script pacing).
  virtual void NoteKeyboardLooked() {}
  virtual void NoteMouseLooked() {}

  // For the back ends: put host input into the driver's state.
  // A key from the host; dropped (with nothing else changed) when the queue
  // holds 15. Any key clears the Alt-alone mark.
  bool EnqueueKey(BiosKey key);
  void SetAltHeld(bool held);
  int QueuedKeyCount() const { return key_count_; }
  void MarkAltAlone() { alt_alone_ = true; }
  bool AltAlonePending() const { return alt_alone_; }
  // Mouse movement in screen pixels (clamped to the range) and button changes.
  void HostMouseMoved(int x, int y);
  void HostMouseButton(int button_index, bool down);
  void SetMousePresentButtons(int buttons) { mouse_buttons_available_ = buttons; }
  bool FrameDirty() const { return frame_dirty_; }
  void ClearFrameDirty() { frame_dirty_ = false; }
  void MarkFrameDirty() { frame_dirty_ = true; }
  // Input-side changes the frame shows (pointer moved) without counting as
  // drawing by the program.
  void SetAdapterClass(int adapter) { adapter_class_ = adapter; }
  // Shows the frame when it changed and the last one is old enough.
  void PresentIfDue();
  // ComposeFrame as 0xAARRGGBB words, rows pitch_pixels apart.
  void ComposeFrameArgb(uint32_t* pixels, int pitch_pixels) const;

 private:
  void ApplyPixel(int x, int y, int colour);
  void MarkDrawn();
  void ComposeIndices(std::vector<uint8_t>& indices) const;
  void TextScrollUp();
  void TextDrawCellGraphics(int row, int column);

  int adapter_class_ = kAdapterVgaColour;
  int mode_ = kModeText;
  int height_ = 400;
  Palette palette_{};
  PlaneOp plane_op_ = PlaneOp::kReplace;
  std::vector<uint8_t> framebuffer_;
  std::array<std::vector<uint8_t>, 4> spare_;
  // Text screen.
  std::array<uint8_t, kTextRows * kTextColumns> text_chars_{};
  std::array<uint8_t, kTextRows * kTextColumns> text_attributes_{};
  int text_row_ = 1;
  int text_column_ = 1;
  uint8_t text_attribute_ = 7;
  // Mouse.
  int mouse_buttons_available_ = 0;
  int mouse_held_ = 0;
  MouseDriverState mouse_;
  // Keyboard.
  std::array<BiosKey, kKeyBufferSize> keys_{};
  int key_count_ = 0;
  bool alt_held_ = false;
  bool alt_alone_ = false;
  bool frame_dirty_ = true;
  bool drawn_since_poll_ = false;
  std::chrono::steady_clock::time_point last_frame_time_{};
  bool close_requested_ = false;
  bool shut_down_ = false;
  mutable std::vector<uint8_t> compose_scratch_;
};

// ---------------------------------------------------------------------------
// The process-wide display

// The current display, made on first use from the environment: CARDORA_DISPLAY
// = "headless" gives the headless back end (with CARDORA_SCRIPT when set),
// otherwise a window; when no window can be opened the headless back end is
// used and a note goes to standard error.
Display& CurrentDisplay();
// Replaces the current display (tests); returns the previous one.
std::unique_ptr<Display> SetCurrentDisplay(std::unique_ptr<Display> display);
// Makes a display as CurrentDisplay would, without installing it.
std::unique_ptr<Display> MakeDisplayFromEnvironment();

// SIGINT, SIGTERM and SIGHUP become close requests of the current display
// (installed by the first CurrentDisplay call; safe to call again).
void InstallCloseSignalHandlers();

}  // namespace cardora::platform

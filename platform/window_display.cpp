/*
 * Shows the display in an SDL window, takes in keyboard and mouse input and plays tones. Open sets
 * up SDL, the window and its surface; after that PumpEvents hands events to HandleEvent, and
 * ShowFrame converts changed rows to the window's pixel format and scales them. The Sdl struct is
 * the shared state: ShowFrame records the scale and offsets there, and ScreenX and ScreenY use
 * them to turn window positions back into screen ones. ShutdownBackEnd releases the handles and
 * clears them.
 */
#include "platform/window_display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/host/code_page_437.h"
#include "platform/key_translation.h"

namespace cardora::platform {

namespace {

constexpr int kAudioRate = 44100;
// Longest a poll that found nothing waits for an event.
constexpr int kIdleWaitMilliseconds = 20;

// Gives the host key for a key press, or nothing for a key it does not list, such as punctuation,
// which HandleEvent then leaves to text input. The modifiers are filled in first, so each early
// return carries them.
std::optional<HostKeyEvent> HostKeyFromSdl(const SDL_Keysym& keysym) {
  HostKeyEvent event;
  Uint16 mod = keysym.mod;
  if (mod & KMOD_SHIFT) event.modifiers |= kModShift;
  if (mod & KMOD_CTRL) event.modifiers |= kModCtrl;
  if (mod & KMOD_ALT) event.modifiers |= kModAlt;
  SDL_Keycode k = keysym.sym;
  bool num_lock = mod & KMOD_NUM;
  if (k >= SDLK_a && k <= SDLK_z) {
    event.key = HostKey::kLetter;
    event.letter = static_cast<char>('a' + (k - SDLK_a));
    return event;
  }
  if (k >= SDLK_0 && k <= SDLK_9) {
    event.key = HostKey::kDigit;
    event.letter = static_cast<char>('0' + (k - SDLK_0));
    return event;
  }
  // SDL numbers F1 to F12 consecutively, so F3 gives 1 + 2 = 3.
  if (k >= SDLK_F1 && k <= SDLK_F12) {
    event.key = HostKey::kFunction;
    event.function = 1 + (k - SDLK_F1);
    return event;
  }
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      event.key = HostKey::kEnter;
      return event;
    case SDLK_ESCAPE:
      event.key = HostKey::kEsc;
      return event;
    case SDLK_TAB:
      event.key = HostKey::kTab;
      return event;
    case SDLK_BACKSPACE:
      event.key = HostKey::kBackspace;
      return event;
    case SDLK_SPACE:
      event.key = HostKey::kSpace;
      return event;
    case SDLK_UP:
      event.key = HostKey::kUp;
      return event;
    case SDLK_DOWN:
      event.key = HostKey::kDown;
      return event;
    case SDLK_LEFT:
      event.key = HostKey::kLeft;
      return event;
    case SDLK_RIGHT:
      event.key = HostKey::kRight;
      return event;
    case SDLK_HOME:
      event.key = HostKey::kHome;
      return event;
    case SDLK_END:
      event.key = HostKey::kEnd;
      return event;
    case SDLK_PAGEUP:
      event.key = HostKey::kPgUp;
      return event;
    case SDLK_PAGEDOWN:
      event.key = HostKey::kPgDn;
      return event;
    case SDLK_INSERT:
      event.key = HostKey::kIns;
      return event;
    case SDLK_DELETE:
      event.key = HostKey::kDel;
      return event;
    default:
      break;
  }
  // With Num Lock on, the keypad digits give no host key here and are left to come in as text.
  if (!num_lock) {
    // The keypad without Num Lock is the navigation block.
    static constexpr std::pair<SDL_Keycode, HostKey> kKeypad[] = {
        {SDLK_KP_8, HostKey::kUp},       {SDLK_KP_2, HostKey::kDown}, {SDLK_KP_4, HostKey::kLeft},
        {SDLK_KP_6, HostKey::kRight},    {SDLK_KP_7, HostKey::kHome}, {SDLK_KP_1, HostKey::kEnd},
        {SDLK_KP_9, HostKey::kPgUp},     {SDLK_KP_3, HostKey::kPgDn}, {SDLK_KP_0, HostKey::kIns},
        {SDLK_KP_PERIOD, HostKey::kDel},
    };
    for (auto [code, key] : kKeypad) {
      if (code == k) {
        event.key = key;
        return event;
      }
    }
  }
  return std::nullopt;
}

// Returns 0 for no usable setting, which makes Open choose the scale itself. The whole text must
// be a number from 1 to 16: "2" gives 2, while "2x", "0" and "17" give 0.
int ScaleFromEnvironment() {
  const char* text = std::getenv("CARDORA_SCALE");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long scale = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || scale < 1 || scale > 16) return 0;
  return static_cast<int>(scale);
}

}  // namespace

struct WindowDisplay::Sdl {
  SDL_Window* window = nullptr;
  // The frame at its own size in the window surface's pixel format, copied
  // scaled into the window surface row run by row run.
  SDL_Surface* frame = nullptr;
  // Where the frame lies in the window: the whole scale factor and the top
  // left corner of the letterboxed picture, as last shown.
  int scale = 1;
  int offset_x = 0;
  int offset_y = 0;
  // 0 means no open device, which is also what SDL returns when opening fails.
  SDL_AudioDeviceID audio = 0;
  // Set at the first tone, so that a failed opening is not tried again at each later one.
  bool audio_tried = false;
  // Position within one period of the square wave, from 0 up to but not including 1. It is kept
  // between tones, so the next tone goes on from where the last one stopped.
  double phase = 0.0;
};

namespace {

// Writes frame rows first..last from the colour numbers into the surface.
void WriteFrameRows(SDL_Surface* frame, const std::vector<uint8_t>& indices, const Palette& palette,
                    int first, int last) {
  // The 16 colours are mapped to the surface's format once per call, which leaves a table lookup
  // per pixel.
  Uint32 colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i] =
        SDL_MapRGB(frame->format, EightBitFromSixBit(palette[i].red),
                   EightBitFromSixBit(palette[i].green), EightBitFromSixBit(palette[i].blue));
  }
  const int bytes = frame->format->BytesPerPixel;
  for (int y = first; y <= last; ++y) {
    const uint8_t* in = &indices[static_cast<std::size_t>(y) * kScreenWidth];
    // Rows are stepped by the pitch, since SDL may pad a row beyond its pixels.
    auto* out =
        static_cast<uint8_t*>(frame->pixels) + static_cast<std::ptrdiff_t>(y) * frame->pitch;
    for (int x = 0; x < kScreenWidth; ++x) {
      const Uint32 colour = colours[in[x] & 15];
      switch (bytes) {
        case 4:
          reinterpret_cast<Uint32*>(out)[x] = colour;
          break;
        case 2:
          reinterpret_cast<Uint16*>(out)[x] = static_cast<Uint16>(colour);
          break;
        default:
          SDL_memcpy(out + x * bytes, &colour, static_cast<std::size_t>(bytes));
          break;
      }
    }
  }
}

}  // namespace

// sound_ is given a reference into *sdl_, so sdl_ has to be declared, and thereby constructed,
// before sound_.
WindowDisplay::WindowDisplay() : sdl_(std::make_unique<Sdl>()), clock_(*this), sound_(*sdl_) {}

WindowDisplay::~WindowDisplay() {
  ShutdownBackEnd();
}

// Returns null, with SDL's reason in `message`, when the video system, the window or its surface
// cannot be had; what was set up until then is undone.
std::unique_ptr<WindowDisplay> WindowDisplay::Open(int adapter_class, std::string& message) {
  // The program turns SIGINT and SIGTERM into close requests itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's own surface, shared with the X server where it can be, so
  // that showing a few changed rows costs a copy of those rows alone.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The hints come before this call because SDL reads some of them only while it starts up.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    message = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<WindowDisplay> display(new WindowDisplay());
  display->SetAdapterClass(adapter_class);
  int scale = ScaleFromEnvironment();
  if (scale == 0) {
    SDL_Rect bounds{};
    scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
      // A usable width of 1920 allows 1920 / 640 = 3, and the height may lower that. A desktop
      // smaller than the picture would give 0, hence the minimum of 1.
      scale = std::max(1, std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeightVga));
    }
  }
  display->scale_ = scale;
  Sdl& sdl = *display->sdl_;
  sdl.window = SDL_CreateWindow("Cardora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kScreenHeightVga * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (sdl.window == nullptr) {
    message = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // ShowFrame returns silently when there is no surface, so asking for it here turns that case
  // into an error message.
  if (SDL_GetWindowSurface(sdl.window) == nullptr) {
    // Copied before the clean-up, whose SDL calls could replace the error text.
    message = SDL_GetError();
    SDL_DestroyWindow(sdl.window);
    // `display` is destroyed on this return; with the pointer cleared, its destructor does not
    // destroy the window and quit the subsystems a second time.
    sdl.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  sdl.scale = scale;
  SDL_ShowCursor(SDL_DISABLE);
  // Characters that have no host key arrive only as SDL_TEXTINPUT events, which need text input
  // switched on.
  SDL_StartTextInput();
  display->Mouse().SetButtonsPresent(2);
  display->Present();
  return display;
}

int32_t WindowDisplay::WindowClock::Ticks() {
  // A program that waits by reading the clock also gets its frames shown this way.
  display_.PresentIfDue();
  return LocalTimeTicks();
}

// Redraws the changed row runs, or the whole picture when the frame surface is new or the scale or
// position differs from the last time.
void WindowDisplay::ShowFrame(const std::vector<RowRun>& changed) {
  Sdl& sdl = *sdl_;
  if (sdl.window == nullptr) return;
  // Fetched at each call, because SDL replaces the window surface when the window is resized and a
  // kept pointer would go stale.
  SDL_Surface* target = SDL_GetWindowSurface(sdl.window);
  if (target == nullptr) return;
  const int height = Frame().Height();
  bool whole = false;
  // A mode with another height or a window surface in another format needs a new frame surface.
  // That one starts without the picture, so all rows have to be written.
  if (sdl.frame == nullptr || sdl.frame->h != height ||
      sdl.frame->format->format != target->format->format) {
    if (sdl.frame != nullptr) SDL_FreeSurface(sdl.frame);
    sdl.frame = SDL_CreateRGBSurfaceWithFormat(
        0, kScreenWidth, height, target->format->BitsPerPixel, target->format->format);
    // The null pointer stays in sdl.frame, so the next call tries again.
    if (sdl.frame == nullptr) return;
    whole = true;
  }
  // The largest whole factor that fits, the picture centred.
  const int scale = std::max(1, std::min(target->w / kScreenWidth, target->h / height));
  // For a 1500 x 1000 window and 400 rows the scale is min(2, 2) = 2, and the offsets are (1500 -
  // 1280) / 2 = 110 and (1000 - 800) / 2 = 100. A window smaller than the picture keeps scale 1
  // and gets negative offsets, which cut off both sides about evenly.
  const int offset_x = (target->w - kScreenWidth * scale) / 2;
  const int offset_y = (target->h - height * scale) / 2;
  if (scale != sdl.scale || offset_x != sdl.offset_x || offset_y != sdl.offset_y) whole = true;
  sdl.scale = scale;
  sdl.offset_x = offset_x;
  sdl.offset_y = offset_y;
  scale_ = scale;

  const std::vector<RowRun> all{{0, height - 1}};
  const std::vector<RowRun>& runs = whole ? all : changed;
  std::vector<SDL_Rect> shown;
  for (const RowRun& run : runs) {
    WriteFrameRows(sdl.frame, Frame().ShownIndices(), Frame().ShownPalette(), run.first, run.last);
    SDL_Rect from{0, run.first, kScreenWidth, run.last - run.first + 1};
    SDL_Rect to{offset_x, offset_y + run.first * scale, kScreenWidth * scale, from.h * scale};
    if (scale == 1) {
      SDL_BlitSurface(sdl.frame, &from, target, &to);
    } else {
      SDL_BlitScaled(sdl.frame, &from, target, &to);
    }
    shown.push_back(to);
  }
  if (whole) {
    // The letterbox bands around the picture.
    const SDL_Rect bands[] = {
        {0, 0, target->w, std::max(0, offset_y)},
        {0, offset_y + height * scale, target->w, target->h - offset_y - height * scale},
        {0, offset_y, std::max(0, offset_x), height * scale},
        {offset_x + kScreenWidth * scale, offset_y, target->w - offset_x - kScreenWidth * scale,
         height * scale},
    };
    // The right and bottom bands take what the halving leaves over: a width of 1501 at scale 2 has
    // 110 on the left and 111 on the right. Where the picture is larger than the window, the sizes
    // come out zero or negative and the band is skipped.
    for (const SDL_Rect& band : bands) {
      if (band.w > 0 && band.h > 0)
        SDL_FillRect(target, &band, SDL_MapRGB(target->format, 0, 0, 0));
    }
    SDL_UpdateWindowSurface(sdl.window);
    return;
  }
  // Only what is inside the window can be updated.
  for (SDL_Rect& rect : shown) {
    SDL_Rect window_rect{0, 0, target->w, target->h};
    SDL_IntersectRect(&rect, &window_rect, &rect);
  }
  SDL_UpdateWindowSurfaceRects(sdl.window, shown.data(), static_cast<int>(shown.size()));
}

void WindowDisplay::PumpEvents(bool may_sleep) {
  if (sdl_->window == nullptr) return;
  SDL_Event event;
  if (may_sleep) {
    // The wait takes the event off the queue, so it has to be handled here; the loop below sees
    // only those after it. Waiting keeps an idle program from spinning.
    if (SDL_WaitEventTimeout(&event, kIdleWaitMilliseconds)) HandleEvent(&event);
  }
  while (SDL_PollEvent(&event))
    HandleEvent(&event);
}

int WindowDisplay::ScreenX(int window_x) const {
  const int from_left = window_x - sdl_->offset_x;
  // Division rounds toward zero, so without the test a point just left of the picture would count
  // as column 0. With offset 110 and scale 2, x = 115 gives 2 and x = 109 gives -1. Points beyond
  // the right edge are not limited here.
  return from_left < 0 ? -1 : from_left / sdl_->scale;
}

int WindowDisplay::ScreenY(int window_y) const {
  const int from_top = window_y - sdl_->offset_y;
  return from_top < 0 ? -1 : from_top / sdl_->scale;
}

// Two flags link separate events. alt_clean_ holds from an Alt press until another key, text or a
// loss of focus, and tells the release whether Alt was pressed alone. drop_text_ is set by a key
// already queued and discards the one text event that may follow it; the next key press resets it.
void WindowDisplay::HandleEvent(const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  switch (event.type) {
    case SDL_QUIT:
      RequestClose();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        RequestClose();
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The release of Alt may go to another window once the focus is lost, and Alt would then
        // seem held for good.
        Keyboard().SetAltHeld(false);
        alt_clean_ = false;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // An exposed or resized window needs its picture again although nothing was drawn.
        Frame().MarkDirty();
      }
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode k = event.key.keysym.sym;
      drop_text_ = false;
      if (k == SDLK_LALT || k == SDLK_RALT) {
        // Repeats do not count as a new press; otherwise holding Alt on after Alt+F would make it
        // look unused again.
        if (!event.key.repeat) alt_clean_ = true;
        Keyboard().SetAltHeld(true);
        break;
      }
      // Leaves before alt_clean_ is cleared, so Shift or Ctrl pressed during Alt does not stop it
      // from counting as alone.
      if (k == SDLK_LSHIFT || k == SDLK_RSHIFT || k == SDLK_LCTRL || k == SDLK_RCTRL) break;
      alt_clean_ = false;
      auto host = HostKeyFromSdl(event.key.keysym);
      if (!host) break;
      auto key = BiosKeyFromHost(*host);
      if (!key) break;  // comes as text
      Keyboard().Enqueue(*key);
      // Alt+x and Ctrl+Space also produce text on some systems; that text
      // is the same key and is dropped.
      drop_text_ = host->key == HostKey::kLetter || host->key == HostKey::kDigit ||
                   host->key == HostKey::kSpace;
      break;
    }
    case SDL_KEYUP: {
      SDL_Keycode k = event.key.keysym.sym;
      if (k == SDLK_LALT || k == SDLK_RALT) {
        // The modifier state still shows Alt while the other Alt key is down, so releasing one of
        // the two keeps it held.
        Keyboard().SetAltHeld((SDL_GetModState() & KMOD_ALT) != 0);
        if (alt_clean_) Keyboard().MarkAltAlone();
        alt_clean_ = false;
      }
      break;
    }
    case SDL_TEXTINPUT: {
      if (drop_text_) {
        drop_text_ = false;
        break;
      }
      alt_clean_ = false;
      std::string_view text(event.text.text);
      char32_t c = 0;
      while (host::NextUtf8Character(text, c)) {
        auto byte = host::Cp437FromUnicode(c);
        // Bytes below 0x20 are left out, as are characters without a code page 437 byte. One event
        // may bring several characters, hence the loop.
        if (byte && *byte >= 0x20) Keyboard().Enqueue(BiosKey{*byte, 0});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      Mouse().HostMoved(ScreenX(event.motion.x), ScreenY(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int index = event.button.button == SDL_BUTTON_LEFT     ? 0
                  : event.button.button == SDL_BUTTON_RIGHT  ? 1
                  : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                             : -1;
      // The position goes first, so that the button counts at the place of the click and not at
      // that of the last motion. Buttons other than these three only move the pointer.
      Mouse().HostMoved(ScreenX(event.button.x), ScreenY(event.button.y));
      if (index >= 0) Mouse().HostButton(index, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

// Queues the tone as samples and returns without waiting for it to be played. The audio device is
// opened at the first tone.
void WindowDisplay::WindowSound::Sound(const ToneEvent& tone) {
  Sdl& sdl = sdl_;
  if (!sdl.audio_tried) {
    sdl.audio_tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kAudioRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 1024;
      SDL_AudioSpec have{};
      // The last 0 allows no changes to the wanted format, so SDL converts if the hardware differs
      // and the samples below can rely on 16-bit mono at kAudioRate.
      sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      // SDL opens devices paused; nothing would be heard without this.
      if (sdl.audio != 0) SDL_PauseAudioDevice(sdl.audio, 0);
    }
  }
  if (sdl.audio == 0) return;  // no sound device: silent
  // Nothing more than a few seconds ahead is kept.
  if (SDL_GetQueuedAudioSize(sdl.audio) > kAudioRate * 2 * 4) return;
  // The queue limit above is in bytes: 44100 x 2 x 4 = 352800, or 4 seconds, and a tone that finds
  // more waiting is dropped. The clamp also keeps a negative length from becoming a huge count.
  auto count = static_cast<std::size_t>(std::clamp(tone.seconds, 0.0, 4.0) * kAudioRate);
  std::vector<int16_t> samples(count, 0);
  // A rest queues the zeros as they are, so it takes up its time as silence.
  if (tone.kind != ToneEvent::Kind::kRest && tone.frequency > 0) {
    // The part of a period that one sample covers: 441 Hz gives 0.01, so 50 samples high and then
    // 50 low.
    double step = static_cast<double>(tone.frequency) / kAudioRate;
    for (auto& sample : samples) {
      sdl.phase += step;
      if (sdl.phase >= 1.0) sdl.phase -= std::floor(sdl.phase);
      sample = sdl.phase < 0.5 ? 6000 : -6000;
    }
  }
  SDL_QueueAudio(sdl.audio, samples.data(), static_cast<Uint32>(samples.size() * 2));
}

// Can be called again without effect, as the destructor may do, because each handle is cleared
// once released.
void WindowDisplay::ShutdownBackEnd() {
  Sdl& sdl = *sdl_;
  if (sdl.audio != 0) {
    SDL_CloseAudioDevice(sdl.audio);
    // audio_tried stays set, so a tone after the shutdown is silent and does not reopen the
    // device.
    sdl.audio = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (sdl.frame != nullptr) SDL_FreeSurface(sdl.frame);
  // A window also stands for the video and event subsystems Open started, so they are given up
  // together with it.
  if (sdl.window != nullptr) {
    SDL_DestroyWindow(sdl.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  sdl.frame = nullptr;
  sdl.window = nullptr;
}

}  // namespace cardora::platform

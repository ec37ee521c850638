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
constexpr int kIdleWaitMilliseconds = 10;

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
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_height = 0;
  SDL_AudioDeviceID audio = 0;
  bool audio_tried = false;
  double phase = 0.0;
};

WindowDisplay::WindowDisplay() : sdl_(std::make_unique<Sdl>()), clock_(*this), sound_(*sdl_) {}

WindowDisplay::~WindowDisplay() {
  ShutdownBackEnd();
}

std::unique_ptr<WindowDisplay> WindowDisplay::Open(int adapter_class, std::string& message) {
  // The program turns SIGINT and SIGTERM into close requests itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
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
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.renderer == nullptr) {
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (sdl.renderer == nullptr) {
    message = SDL_GetError();
    SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_RenderSetIntegerScale(sdl.renderer, SDL_TRUE);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  display->Mouse().SetButtonsPresent(2);
  display->Present();
  return display;
}

int32_t WindowDisplay::WindowClock::Ticks() {
  display_.PresentIfDue();
  return LocalTimeTicks();
}

void WindowDisplay::ShowFrame() {
  Sdl& sdl = *sdl_;
  if (sdl.renderer == nullptr) return;
  const int height = Frame().Height();
  if (sdl.texture == nullptr || sdl.texture_height != height) {
    if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, height);
    sdl.texture_height = height;
    SDL_RenderSetLogicalSize(sdl.renderer, kScreenWidth, height);
  }
  if (sdl.texture == nullptr) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(sdl.texture, nullptr, &pixels, &pitch) != 0) return;
  Frame().ComposeArgb(static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(sdl.texture);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
  SDL_RenderPresent(sdl.renderer);
}

void WindowDisplay::PumpEvents(bool may_sleep) {
  if (sdl_->window == nullptr) return;
  SDL_Event event;
  if (may_sleep) {
    if (SDL_WaitEventTimeout(&event, kIdleWaitMilliseconds)) HandleEvent(&event);
  }
  while (SDL_PollEvent(&event))
    HandleEvent(&event);
}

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
        Keyboard().SetAltHeld(false);
        alt_clean_ = false;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Frame().MarkDirty();
      }
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode k = event.key.keysym.sym;
      drop_text_ = false;
      if (k == SDLK_LALT || k == SDLK_RALT) {
        if (!event.key.repeat) alt_clean_ = true;
        Keyboard().SetAltHeld(true);
        break;
      }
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
        if (byte && *byte >= 0x20) Keyboard().Enqueue(BiosKey{*byte, 0});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      Mouse().HostMoved(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int index = event.button.button == SDL_BUTTON_LEFT     ? 0
                  : event.button.button == SDL_BUTTON_RIGHT  ? 1
                  : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                             : -1;
      Mouse().HostMoved(event.button.x, event.button.y);
      if (index >= 0) Mouse().HostButton(index, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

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
      sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (sdl.audio != 0) SDL_PauseAudioDevice(sdl.audio, 0);
    }
  }
  if (sdl.audio == 0) return;  // no sound device: silent
  // Nothing more than a few seconds ahead is kept.
  if (SDL_GetQueuedAudioSize(sdl.audio) > kAudioRate * 2 * 4) return;
  auto count = static_cast<std::size_t>(std::clamp(tone.seconds, 0.0, 4.0) * kAudioRate);
  std::vector<int16_t> samples(count, 0);
  if (tone.kind != ToneEvent::Kind::kRest && tone.frequency > 0) {
    double step = static_cast<double>(tone.frequency) / kAudioRate;
    for (auto& sample : samples) {
      sdl.phase += step;
      if (sdl.phase >= 1.0) sdl.phase -= std::floor(sdl.phase);
      sample = sdl.phase < 0.5 ? 6000 : -6000;
    }
  }
  SDL_QueueAudio(sdl.audio, samples.data(), static_cast<Uint32>(samples.size() * 2));
}

void WindowDisplay::ShutdownBackEnd() {
  Sdl& sdl = *sdl_;
  if (sdl.audio != 0) {
    SDL_CloseAudioDevice(sdl.audio);
    sdl.audio = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window != nullptr) {
    SDL_DestroyWindow(sdl.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  sdl.texture = nullptr;
  sdl.renderer = nullptr;
  sdl.window = nullptr;
}

}  // namespace cardora::platform

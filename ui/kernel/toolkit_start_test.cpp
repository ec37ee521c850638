// Start-up, the video check, the fatal error and the error trap; where the
// program ends, in child processes whose output and exit status are read.
#include "ui/kernel/toolkit_start.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/kernel/error_trap.h"
#include "ui/kernel/input.h"
#include "ui/kernel/kernel_test_support.h"
#include "ui/kernel/program_end.h"
#include "ui/screen/fonts.h"
#include "ui/screen/pointer_shape.h"
#include "ui/screen/screen_state.h"

namespace cardora::ui::kernel {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;
using testing::RunInChild;

const std::string kDataDir = CARDORA_TEST_DATA_DIR;

class ToolkitStart : public testing::KernelTest {
 protected:
  // The old current directory comes back first, since the current one may be among those about to
  // be removed. The base class is taken down last.
  void TearDown() override {
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    for (const auto& [name, value] : saved_environment_) {
      // An empty optional stands for a variable that was not set at all, which is not the same as
      // one set to an empty string.
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    // The error code overload does not throw, so a directory that cannot be removed does not upset
    // the rest of the clean-up.
    for (const std::string& directory : directories_)
      fs::remove_all(directory, ignored);
    KernelTest::TearDown();
  }

  void SetEnvironment(const std::string& name, const char* value) {
    // Just the first change of a name saves the old value. A test that sets CARDORA_DATA twice
    // would otherwise restore its own first value.
    if (saved_environment_.count(name) == 0) {
      const char* old = getenv(name.c_str());
      saved_environment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value == nullptr) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value, 1);
    }
  }
  std::string MakeDirectory() {
    std::string pattern = (fs::temp_directory_path() / "cardora-start-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern needs a writable buffer and holds
    // the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    directories_.push_back(pattern);
    return pattern;
  }
  // A fresh current directory with no settings file, and no settings
  // directory named by the environment.
  std::string EmptyCurrentDirectory() {
    const std::string directory = MakeDirectory();
    // Kept from the first call alone, so a second call cannot replace the original directory with
    // a temporary one.
    if (old_cwd_.empty()) old_cwd_ = fs::current_path().string();
    fs::current_path(directory);
    SetEnvironment("ZEPH", nullptr);
    SetEnvironment("QXININI", nullptr);
    return directory;
  }
  // Screen save areas go to files in a directory of their own.
  std::string SaveAreasInFiles() {
    // Called before RunInChild, so the child gets both variables, while the parent keeps the
    // directory's name to see whether any file is left after the child has ended.
    SetEnvironment("CARDORA_MEMORY", "1000");
    const std::string ramdisk = MakeDirectory();
    SetEnvironment("RAMDISK", ramdisk.c_str());
    return ramdisk;
  }
  static bool Empty(const std::string& directory) { return fs::is_empty(directory); }

 private:
  std::string old_cwd_;
  std::map<std::string, std::optional<std::string>> saved_environment_;
  std::vector<std::string> directories_;
};

// The display of a program started with CARDORA_DISPLAY=headless and the
// toolkit's state as at the program's start.
void StartAsAProgram() {
  // Plain setenv is enough because this runs in a child process and the change ends with it. The
  // display is made from the environment, so a test that wants another adapter sets
  // CARDORA_ADAPTER before calling this. KernelReset then forgets the adapter class of the display
  // inherited from the parent.
  setenv("CARDORA_DISPLAY", "headless", 1);
  platform::SetCurrentDisplay(platform::MakeDisplayFromEnvironment());
  screen::ScreenReset();
  KernelReset();
}

// A refused mode returns before ScreenMode is put to text for the adapter question, so it still
// says 640x480 here and the class is still -1.
TEST_F(ToolkitStart, VideoCheckRefusesOtherModesAndChangesNothing) {
  FillPattern(3);
  const auto before = Frame();
  for (const int16_t mode : {13, 1, -1, 10, 18}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(VideoCheck(mode, kTrue), kVideoNoSuchMode);
    EXPECT_EQ(Frame(), before);
    EXPECT_EQ(display().Graphics().Mode(), platform::kModeVga);
    EXPECT_EQ(screen::Screen().screen_info.ScreenMode, screen::kScreenMode640x480);
    EXPECT_EQ(Kernel().AdapterClass, -1) << "not even asked";
  }
}

TEST_F(ToolkitStart, VideoCheckSetsTheModesTheAdapterShows) {
  FillPattern(4);
  EXPECT_EQ(VideoCheck(kVideo640x480, kTrue), kVideoDone);
  EXPECT_EQ(display().Graphics().Mode(), platform::kModeVga);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 0), 640 * 480) << "cleared";
  EXPECT_EQ(screen::Screen().screen_info.ScreenMaxY, 479);
  EXPECT_EQ(Kernel().AdapterClass, platform::kAdapterVgaColour);
  EXPECT_EQ(Kernel().BitMasks, (std::array<uint8_t, 8>{1, 2, 4, 8, 16, 32, 64, 128}));

  EXPECT_EQ(VideoCheck(kVideo640x350, kTrue), kVideoDone);
  EXPECT_EQ(display().Graphics().Mode(), platform::kModeEga);
  EXPECT_EQ(screen::Screen().screen_info.ScreenMode, screen::kScreenMode640x350);
  EXPECT_EQ(screen::Screen().screen_info.ScreenMaxY, 349);

  EXPECT_EQ(VideoCheck(kVideoText, kTrue), kVideoDone);
  EXPECT_TRUE(display().Graphics().IsTextMode());
  EXPECT_EQ(screen::Screen().screen_info.ScreenMode, screen::kScreenModeText);
  // Text is written first so that the second switch to the mode already set has something to
  // clear.
  display().Text().Print("left over");
  EXPECT_EQ(VideoCheck(kVideoText, kTrue), kVideoDone);
  EXPECT_EQ(display().Text().Transcript(), "") << "cleared";

  // An EGA adapter shows 640x350.
  KernelReset();
  display().SetAdapter(platform::kAdapterEgaColour);
  EXPECT_EQ(VideoCheck(kVideo640x350, kTrue), kVideoDone);
  EXPECT_EQ(display().Graphics().Mode(), platform::kModeEga);
}

TEST_F(ToolkitStart, AnAdapterWithoutTheModeEndsTheProgramWithItsMessage) {
  const std::string vga_line = std::string(kVgaRequired) + "\n";
  const std::string ega_line = std::string(kEgaRequired) + "\n";

  // CARDORA_ADAPTER=ega, from the text screen the program starts in.
  ChildOutcome outcome = RunInChild([] {
    setenv("CARDORA_ADAPTER", "ega", 1);
    StartAsAProgram();
    // Class 8 is not above 15, so the call prints the VGA message and does not return; the child's
    // status is the one of ToolkitEnd.
    VideoCheck(kVideo640x480, kTrue);
  });
  EXPECT_EQ(outcome.status, kToolkitEndStatus);
  EXPECT_EQ(outcome.out, vga_line) << "the text screen, on standard output";

  // The same from 640x350 with a window open: the message reaches standard
  // output at once, and the window's save area in files goes.
  const std::string ramdisk = SaveAreasInFiles();
  outcome = RunInChild([this] {
    setenv("CARDORA_ADAPTER", "ega", 1);
    StartAsAProgram();
    // Each preparing step has its own exit code, so a failed status tells which one went wrong.
    // _exit leaves without the orderly end, so such a failure cannot pass for kToolkitEndStatus by
    // way of the clean-up.
    if (VideoCheck(kVideo640x350, kTrue) != kVideoDone) _exit(3);
    if (IniRead("") != kIniRead) _exit(4);
    if (OpenWindow(100, 100, 400, 300, "Open") != kWinOpened) _exit(5);
    VideoCheck(kVideo640x480, kTrue);
  });
  EXPECT_EQ(outcome.status, kToolkitEndStatus);
  EXPECT_EQ(outcome.out, vga_line);
  EXPECT_TRUE(Empty(ramdisk)) << "no save-area file is left";

  // A colour graphics adapter shows neither mode.
  outcome = RunInChild([] {
    StartAsAProgram();
    // The cast holds because StartAsAProgram asked for the headless display. Class 2 is set before
    // the first VideoCheck asks for it, and 2 is neither above 3 nor 512 or more.
    static_cast<platform::HeadlessDisplay&>(platform::CurrentDisplay()).SetAdapter(2);
    VideoCheck(kVideo640x350, kTrue);
  });
  EXPECT_EQ(outcome.status, kToolkitEndStatus);
  EXPECT_EQ(outcome.out, ega_line);
}

TEST_F(ToolkitStart, ToolkitInitWithoutSettingsOrFontFileShowsTheDesktop) {
  const std::string home = EmptyCurrentDirectory();
  // An empty data directory closes the second place a font file could come from, so the missing
  // font is certain.
  SetEnvironment("CARDORA_DATA", MakeDirectory().c_str());
  // Hidden beforehand, so that a visible pointer at the end is the work of ToolkitInit.
  display().Mouse().Hide();
  FillPattern(5);
  EXPECT_EQ(ToolkitInit(), kToolkitReady);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 6), 640 * 480) << "the desktop colour";
  EXPECT_FALSE(screen::FontFileIsLoaded());
  // canonical resolves symbolic links, which the path of a temporary directory may contain.
  EXPECT_EQ(screen::Screen().toolkit_paths.HomeDir, fs::canonical(home).string() + "/");
  EXPECT_TRUE(display().Mouse().Visible());

  // The font file of the data directory when HomeDir has none.
  SetEnvironment("CARDORA_DATA", kDataDir.c_str());
  // The current directory is still the empty one, so this time the font can come from the data
  // directory alone.
  EXPECT_EQ(ToolkitInit(), kToolkitReady);
  EXPECT_TRUE(screen::FontFileIsLoaded());
}

TEST_F(ToolkitStart, ToolkitInitFollowsTheSettings) {
  EmptyCurrentDirectory();
  struct Case {
    const char* name;
    const char* settings;  // nullptr: ZEPH.INI is a directory
    int16_t result;
    int desktop;  // -1: the screen is left as it was
  };
  // Two rows leave the screen alone for different reasons, so the result has to tell them apart:
  // no desktop is a normal start with 0, a file that does not open gives -1.
  for (const Case& c :
       {Case{"a desktop colour", "DeskTopcolr=3\r\n", kToolkitReady, 3},
        Case{"no desktop", "DeskTopcolr=-1\r\n", kToolkitReady, -1},
        Case{"a settings file that does not open", nullptr, kToolkitNoSettings, -1}}) {
    SCOPED_TRACE(c.name);
    // Removes what the row before left, be it a file or a directory, so that the new one can take
    // the name.
    fs::remove_all("ZEPH.INI");
    if (c.settings != nullptr) {
      // The temporary stream is closed at the end of this statement, so the settings are on disk
      // before ToolkitInit reads them.
      std::ofstream("ZEPH.INI") << c.settings;
    } else {
      // A directory of this name exists but cannot be read as a file, which brings about the
      // failure without relying on file permissions.
      fs::create_directory("ZEPH.INI");
    }
    FillPattern(6);
    const auto before = Frame();
    EXPECT_EQ(ToolkitInit(), c.result);
    if (c.desktop < 0) {
      EXPECT_EQ(Frame(), before) << "nothing drawn";
    } else {
      EXPECT_EQ(CountColour(0, 0, 639, 479, c.desktop), 640 * 480);
    }
  }
}

TEST_F(ToolkitStart, FatalErrorWithoutAnErrorResetsTheMouse) {
  // With a number still pending FatalError would end the test program instead of returning.
  ClearPendingError();
  display().Mouse().Hide();
  // An empty shape first, so that the arrow found afterwards must have been selected by the call.
  display().Mouse().SetShape(platform::PointerShape{});
  EXPECT_EQ(FatalError(), 2) << "the driver's buttons";
  EXPECT_TRUE(display().Mouse().Visible());
  EXPECT_EQ(display().Mouse().SaveState().shape.masks,
            screen::BuildPointerShape(screen::PointerArrowText(), 1, 1).masks)
      << "the arrow";

  display().SetMouseButtons(0);
  EXPECT_EQ(FatalError(), 0) << "no mouse";
}

// The fatal error box as the kernel asks for it, written to standard output
// by a stand-in for the controls layer's box; then the mode at the end.
void StandInBox() {
  // Prints the request and the screen's state as they are when the box is called, which is the
  // moment that palette and font must already be reset. Lines.at throws if the request has fewer
  // lines than expected.
  SetMessageBoxHook([](MessageBoxRequest& request) -> int16_t {
    const platform::Display& display = platform::CurrentDisplay();
    std::printf("%s|%s|%s|kind %d|fonts %zu|%s|font %d\n", request.Title.c_str(),
                request.Lines.at(1).c_str(), request.Lines.at(2).c_str(), request.Kind,
                request.Fonts.size(),
                display.Graphics().CurrentPalette() == platform::StandardVgaPalette()
                    ? "adapter palette"
                    : "other palette",
                screen::Screen().screen_info.FontNo);
    // FatalError drops this answer, so the key that closed the box makes no difference to the end.
    return 13;
  });
  // Runs while the child exits, after FatalError has left the graphics mode, so the line "mode 0"
  // shows that the text mode was set before the end.
  std::atexit([] { std::printf("mode %d\n", platform::CurrentDisplay().Graphics().Mode()); });
}

TEST_F(ToolkitStart, FatalErrorShowsThePendingErrorAndEnds) {
  struct Case {
    int16_t number;
    const char* shown;
  };
  // A positive number brings its own leading blank after the one in the prefix, giving two before
  // 53; the minus sign of -5 takes that place, giving one.
  for (const Case& c : {Case{53, "ERROR:  53"}, Case{-5, "ERROR: -5"}, Case{0 + 7, "ERROR:  7"}}) {
    SCOPED_TRACE(c.number);
    const ChildOutcome outcome = RunInChild([&] {
      StandInBox();
      // Another font is selected on purpose, so "font 0" in the output proves the reset.
      screen::FontSelect(4);
      try {
        // The number becomes pending in the way a program does it, by a raise and a trap, and is
        // still there once the catch block is left.
        RaiseError(c.number);
      } catch (...) {
        (void)TrapError();
      }
      FatalError();
    });
    EXPECT_EQ(outcome.status, kToolkitEndStatus);
    EXPECT_EQ(outcome.out, std::string(kFatalTitle) + "|" + kFatalLine + "|" + c.shown +
                               "|kind 4|fonts 3|adapter palette|font 0\nmode 0\n")
        << "the box, then the text mode, cleared";
  }

  // Without the controls layer's box the words stay on the text screen.
  const ChildOutcome outcome = RunInChild([] {
    // StandInBox ran just in the earlier children, so this one has no hook. The graphics mode is
    // left first and the three lines are then printed on the text screen, which is why they come
    // out once.
    SetPendingError(75);
    FatalError();
  });
  EXPECT_EQ(outcome.status, kToolkitEndStatus);
  EXPECT_EQ(outcome.out, std::string(kFatalTitle) + "\n" + kFatalLine + "\nERROR:  75\n");
}

TEST_F(ToolkitStart, WaitKeyOrQuitEndsInOrder) {
  const std::string ramdisk = SaveAreasInFiles();
  const ChildOutcome outcome = RunInChild([this] {
    if (OpenWindow(100, 100, 400, 300, "Open") != kWinOpened) _exit(3);
    // Makes sure a save area really lies in a file before the end; otherwise the empty directory
    // checked at the bottom would prove nothing.
    if (screen::SaveLevel() != 1 || Empty(getenv("RAMDISK"))) _exit(4);
    Script("wait 1\nkey Esc\n");
    WaitKeyOrQuit();
  });
  EXPECT_EQ(outcome.status, kToolkitEndStatus);
  EXPECT_EQ(outcome.out, "") << "the text screen, cleared";
  EXPECT_TRUE(Empty(ramdisk)) << "no save-area file is left";
}

TEST(ErrorTrap, TheNumberTravelsFromTheRaiseToTheTrap) {
  // These tests have no fixture, so the shared kernel state is reset here and again at the end to
  // keep a pending number from reaching another test.
  KernelReset();
  EXPECT_EQ(TrapError(), 0) << "outside a catch block";
  EXPECT_EQ(PendingError(), 0);

  struct Case {
    const char* name;
    void (*raise)();
    int16_t number;
  };
  const Case cases[] = {
      {"a raised error", [] { RaiseError(53); }, 53},
      {"a negative number", [] { RaiseError(-1); }, -1},
      {"out of memory", [] { throw std::bad_alloc(); }, kErrorOutOfMemory},
      {"anything else", [] { throw std::runtime_error("?"); }, kErrorInternal},
      {"not even an exception", [] { throw 3; }, kErrorInternal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a number left by the case before cannot pass for the new one.
    ClearPendingError();
    int16_t trapped = 0;
    try {
      c.raise();
    } catch (...) {
      // Has to be called inside the catch block, where the exception is still current; outside one
      // it answers 0, as checked above. It both returns the number and leaves it pending.
      trapped = TrapError();
    }
    EXPECT_EQ(trapped, c.number);
    EXPECT_EQ(PendingError(), c.number);
  }
  // Caught by its own type here, which shows that the number and its text travel in the exception
  // itself and do not need the trap.
  try {
    RaiseError(25);
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.Number(), 25);
    EXPECT_STREQ(error.what(), "error 25");
  }
  ClearPendingError();
  EXPECT_EQ(PendingError(), 0);
  KernelReset();
}

TEST(ToolkitVersionTest, IsOnePointZeroZero) {
  EXPECT_EQ(ToolkitVersion(), "1.00");
}

}  // namespace
}  // namespace cardora::ui::kernel

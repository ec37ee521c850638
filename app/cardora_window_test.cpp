// The card program in a real window on a private X server, driven with
// xdotool as a user would: typing and clicking, two copies on one database,
// and the ways of ending it (a close request from the desktop, SIGTERM).
//
// Each step waits until the window shows what the step leads to before the
// next input goes out: a key that ends a field empties the keyboard queue
// behind it, and a control looks at the mouse before the keys, so input sent
// ahead of a slow program would be lost or taken in another order. What a
// window should show is what the same program draws headless after the same
// input.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "app/card_layout.h"
#include "app/card_printout.h"
#include "app/program_end.h"
#include "app/program_run_test_support.h"
#include "platform/x_server_test_support.h"

// Last: its macros (None, Bool, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace cardora::app {
namespace {

using platform::Png;
using platform::testing::CaptureWindow;
using platform::testing::OnPath;
using platform::testing::RunTool;
using platform::testing::WaitForMappedWindow;
using platform::testing::WaitUntil;
using platform::testing::XServer;
using testing::CardIds;
using testing::CardProgramRun;
using testing::CardsInIdOrder;
using testing::ExpectClosedCleanly;
using testing::MakeCardDatabase;
using testing::ProgramResult;
using testing::ReadWholeFile;
using testing::ScratchDirectory;
using testing::TestCard;
using testing::Trim;

constexpr WindowRect kWindow = kCardWindowAtStart;

// The part of the card window that tells the steps apart: the id field and
// the card's text, with their cursors. (The pointer rests elsewhere.)
constexpr int kFieldsLeft = kWindow.Left + 40;
constexpr int kFieldsRight = kWindow.Left + kPictureLeft - 20;
constexpr int kFieldsTop = kWindow.Top + kIdFieldTop - 4;
constexpr int kFieldsBottom = kWindow.Top + kPictureBottom - 22;

bool SameFields(const Png& a, const Png& b) {
  if (a.width != 640 || a.height != 480 || b.width != 640 || b.height != 480) return false;
  for (int y = kFieldsTop; y <= kFieldsBottom; ++y) {
    if (!std::equal(a.At(kFieldsLeft, y), a.At(kFieldsRight + 1, y), b.At(kFieldsLeft, y)))
      return false;
  }
  return true;
}

// Asks the window to close, as a desktop does (WM_DELETE_WINDOW).
bool SendCloseRequest(const std::string& display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

// Whether the child has ended, without collecting it (CardProgramRun does).
bool Ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

class CardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "timeout"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    }
    const std::string why = server_.Start("1600x1200x24");
    if (!why.empty()) GTEST_SKIP() << "cannot start an X server: " << why;
    ASSERT_FALSE(scratch_.path().empty());
  }

  // What the program shows headless over a database of these cards once it
  // waits after the script: a shot in each phase of the blinking cursor.
  std::vector<Png> Headless(const std::vector<TestCard>& cards, const std::string& script) {
    const std::string n = std::to_string(++headless_runs_);
    CardProgramRun run(scratch_.path() / ("headless" + n),
                       scratch_.path() / ("headless-files" + n));
    MakeCardDatabase(run.Database(), cards);
    std::string shots = script + "wait 9\n";
    for (int n = 0; n < 8; ++n)
      shots += "shot " + run.File("shot" + std::to_string(n) + ".png").string() + "\nwait 1\n";
    const ProgramResult result = run.Run(shots);
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
    std::vector<Png> screens(8);
    for (int n = 0; n < 8; ++n)
      EXPECT_TRUE(platform::ReadPng(run.File("shot" + std::to_string(n) + ".png"), screens[n]));
    return screens;
  }

  // The window's pixels now; an empty picture when they could not be taken.
  Png Capture(unsigned long window) {
    const std::string path = (scratch_.path() / "capture.png").string();
    Png png;
    if (!CaptureWindow(server_.Name(), std::to_string(window), path) ||
        !platform::ReadPng(path, png)) {
      return Png{};
    }
    return png;
  }
  // Waits until the window's fields show as on one of the screens.
  bool WaitUntilShows(unsigned long window, const std::vector<Png>& screens) {
    return WaitUntil([&] {
      const Png now = Capture(window);
      return std::any_of(screens.begin(), screens.end(),
                         [&](const Png& screen) { return SameFields(now, screen); });
    });
  }

  // Starts a copy of the program in a window of its own, in `run`'s
  // directory; returns its window once it is mapped, 0 when none was.
  unsigned long StartInWindow(CardProgramRun& run, pid_t& pid) {
    pid = run.Start("", {"CARDORA_DISPLAY=window", "DISPLAY=" + server_.Name(), "CARDORA_SCALE=1",
                         "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11",
                         "CARDORA_PRINTER=" + run.File("printer.txt").string()});
    const std::string found = WaitForMappedWindow(server_.Name(), "--pid " + std::to_string(pid));
    return found.empty() ? 0 : std::stoul(found);
  }
  bool Xdotool(const std::string& arguments) {
    return RunTool("env DISPLAY=" + server_.Name() + " xdotool " + arguments);
  }
  bool Focus(unsigned long window) {
    return Xdotool("windowfocus --sync " + std::to_string(window));
  }
  bool Click(unsigned long window, int x, int y) {
    return Xdotool("mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) +
                   " " + std::to_string(y) + " click 1");
  }
  bool ClickButton(unsigned long window, int16_t focus) {
    const ButtonPlace place = CardButtonAt(kWindow, focus);
    return Click(window, place.x + place.width / 2, place.y + place.height / 2);
  }
  // Types into the window (the keys go to the window that has the focus).
  bool Type(unsigned long window, const std::string& text) {
    return Focus(window) && Xdotool("type --delay 40 '" + text + "'");
  }
  bool Key(unsigned long window, const std::string& keys) {
    return Focus(window) && Xdotool("key --delay 40 " + keys);
  }

  XServer server_;
  ScratchDirectory scratch_;
  int headless_runs_ = 0;
};

TEST_F(CardWindowTest, ACardTypedAndSavedInTheWindowIsInTheDatabase) {
  CardProgramRun run(scratch_.path() / "run", scratch_.path() / "files");
  pid_t pid = 0;
  const unsigned long window = StartInWindow(run, pid);
  ASSERT_NE(window, 0u) << "no window";
  ASSERT_TRUE(WaitUntilShows(window, Headless({}, ""))) << "no card screen";
  ASSERT_TRUE(Type(window, "win1"));
  ASSERT_TRUE(Key(window, "Return"));  // no such card: the text of a new one
  ASSERT_TRUE(WaitUntilShows(window, Headless({}, "type win1\nkey Enter\n")))
      << "the text of the new card does not wait for keys";
  ASSERT_TRUE(Type(window, "Typed in a window"));
  ASSERT_TRUE(
      WaitUntilShows(window, Headless({}, "type win1\nkey Enter\ntype Typed in a window\n")))
      << "the text typed does not show";
  ASSERT_TRUE(ClickButton(window, kFocusSave));
  ASSERT_TRUE(WaitUntil([&] { return testing::CardCount(run.Database()) == 1; }))
      << "the card was not saved";
  // SIGTERM ends the program as QUIT does.
  ::kill(pid, SIGTERM);
  const ProgramResult result = run.Finish(pid);
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  const std::vector<CardRecord> cards = CardsInIdOrder(run.Database());
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(std::string(cards[0].id, kCardIdLength), "WIN1  ");
  EXPECT_EQ(Trim(std::string(cards[0].info, kCardLineLength)), "Typed in a window");
  ExpectClosedCleanly(run.Database());
}

// Two copies on one database, each in its own window: a card saved in one is
// shown by the other when its id is looked up there (and printed from it).
// The one is closed from the desktop, the other by SIGTERM, at once.
TEST_F(CardWindowTest, TwoCopiesShareOneDatabase) {
  const auto work = scratch_.path() / "shared";
  CardProgramRun first(work, scratch_.path() / "first");
  CardProgramRun second(work, scratch_.path() / "second");
  const std::vector<TestCard> before = {{"OLD", "", {"kept"}}};
  const TestCard saved = {"BOTH", kCoverPicture, {"seen by both"}};
  MakeCardDatabase(first.Database(), before);
  const std::vector<Png> start = Headless(before, "");
  pid_t first_pid = 0;
  pid_t second_pid = 0;
  const unsigned long first_window = StartInWindow(first, first_pid);
  ASSERT_NE(first_window, 0u);
  const unsigned long second_window = StartInWindow(second, second_pid);
  ASSERT_NE(second_window, 0u);
  // Side by side, so that a click meant for one does not land on the other.
  ASSERT_TRUE(Xdotool("windowmove --sync " + std::to_string(first_window) + " 0 0"));
  ASSERT_TRUE(Xdotool("windowmove --sync " + std::to_string(second_window) + " 800 0"));
  ASSERT_TRUE(WaitUntilShows(first_window, start)) << "no card screen in the first";
  ASSERT_TRUE(WaitUntilShows(second_window, start)) << "no card screen in the second";

  ASSERT_TRUE(Type(first_window, "both"));
  ASSERT_TRUE(Key(first_window, "Return"));
  ASSERT_TRUE(WaitUntilShows(first_window, Headless(before, "type both\nkey Enter\n")));
  ASSERT_TRUE(Type(first_window, "seen by both"));
  ASSERT_TRUE(
      WaitUntilShows(first_window, Headless(before, "type both\nkey Enter\ntype seen by both\n")));
  ASSERT_TRUE(ClickButton(first_window, kFocusSave));
  ASSERT_TRUE(WaitUntil([&] { return testing::CardCount(first.Database()) == 2; }));

  // The other copy finds it.
  ASSERT_TRUE(Type(second_window, "both"));
  ASSERT_TRUE(Key(second_window, "Return"));
  std::vector<TestCard> after = before;
  after.push_back(saved);
  ASSERT_TRUE(WaitUntilShows(second_window, Headless(after, "type both\nkey Enter\n")))
      << "the other copy does not show the card saved in the first";
  ASSERT_TRUE(ClickButton(second_window, kFocusPrint));
  const auto printed = second.File("printer.txt");
  const std::string printout = CardPrintout(testing::RecordOf(saved));
  // Every printout ends with the dashes and an empty line.
  const std::string printout_end = std::string(25, '-') + "\r\n\r\n";
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(printed).ends_with(printout_end); }))
      << "nothing printed";
  EXPECT_EQ(ReadWholeFile(printed), printout);

  ASSERT_TRUE(SendCloseRequest(server_.Name(), first_window));
  ::kill(second_pid, SIGTERM);
  for (auto [run, pid] : {std::pair{&first, first_pid}, std::pair{&second, second_pid}}) {
    const ProgramResult result = run->Finish(pid);
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  }
  EXPECT_EQ(CardIds(first.Database()), (std::vector<std::string>{"BOTH", "OLD"}));
  ExpectClosedCleanly(first.Database());
  std::string out;
  EXPECT_TRUE(
      RunTool(std::string(CARDORA_DB_PROGRAM) + " check '" + first.Database().string() + "'", &out))
      << out;
}

// A copy ended (from the desktop, or by SIGTERM) while another program holds
// the file's header for a moment, as every operation of another copy takes
// it, waits for it and then closes the file cleanly: the close request that
// ended the run gives up no wait of the close.
TEST_F(CardWindowTest, AnEndWhileAnotherProgramHoldsTheFileWaitsAndClosesIt) {
  const std::vector<TestCard> cards = {{"A", "", {"a"}}};
  const std::vector<Png> start = Headless(cards, "");
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "a close request");
    CardProgramRun run(scratch_.path() / (by_signal ? "signal" : "request"),
                       scratch_.path() / (by_signal ? "signal-files" : "request-files"));
    MakeCardDatabase(run.Database(), cards);
    pid_t pid = 0;
    const unsigned long window = StartInWindow(run, pid);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitUntilShows(window, start)) << "no card screen";

    int16_t slot = 0;
    ASSERT_EQ(isam::IsamOpen(run.Database().string(), slot), 0);
    ASSERT_EQ(isam::IsamLockRange(isam::IsamFileHandle(slot), 0, 512, 0), 0);
    if (by_signal) {
      ::kill(pid, SIGTERM);
    } else {
      ASSERT_TRUE(SendCloseRequest(server_.Name(), window));
    }
    // The card screen has ended once the window shows the text screen (black
    // bands above and below it); the files are closed next.
    EXPECT_TRUE(WaitUntil([&] {
      if (Ended(pid)) return true;
      const Png now = Capture(window);
      return now.height == 480 && now.At(0, 0)[0] == 0 && now.At(0, 0)[1] == 0 &&
             now.At(0, 0)[2] == 0;
    }));
    // For as long as the header is held, the program waits.
    const bool waited = !WaitUntil([&] { return Ended(pid); }, std::chrono::seconds(2));
    isam::IsamUnlockRange(isam::IsamFileHandle(slot), 0, 512);
    ASSERT_EQ(isam::IsamClose(slot), 0);
    EXPECT_TRUE(waited) << "the program ended without waiting to close the file";
    const ProgramResult result = run.Finish(pid);
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
    ExpectClosedCleanly(run.Database());
  }
}

}  // namespace
}  // namespace cardora::app

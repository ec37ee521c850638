// The card program in a real window on a private X server, driven with
// xdotool as a user would: typing and clicking, two copies on one database,
// and the ways of ending it (a close request from the desktop, SIGTERM).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "app/card_layout.h"
#include "app/card_printout.h"
#include "app/program_end.h"
#include "app/program_run_test_support.h"
#include "platform/x_server_test_support.h"

// Last: its macros (None, Bool, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace cardora::app {
namespace {

using platform::testing::OnPath;
using platform::testing::RunTool;
using platform::testing::XServer;
using testing::CardIds;
using testing::CardProgramRun;
using testing::CardsInIdOrder;
using testing::ExpectClosedCleanly;
using testing::MakeCardDatabase;
using testing::ProgramResult;
using testing::ReadWholeFile;
using testing::ScratchDirectory;
using testing::Trim;

constexpr WindowRect kWindow = kCardWindowAtStart;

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

// Waits until `done` holds, at most ten seconds.
template <typename Done>
bool WaitUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class CardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "timeout"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    }
    const std::string why = server_.Start("1600x1200x24");
    if (!why.empty()) GTEST_SKIP() << "cannot start an X server: " << why;
    ASSERT_FALSE(scratch_.path().empty());
  }

  // Starts a copy of the program in a window of its own, in `run`'s
  // directory; returns its window, 0 when none appeared.
  unsigned long StartInWindow(CardProgramRun& run, pid_t& pid) {
    pid = run.Start("", {"CARDORA_DISPLAY=window", "DISPLAY=" + server_.Name(), "CARDORA_SCALE=1",
                         "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11",
                         "CARDORA_PRINTER=" + run.File("printer.txt").string()});
    std::string found;
    if (!RunTool(
            "env DISPLAY=" + server_.Name() + " xdotool search --sync --pid " + std::to_string(pid),
            &found)) {
      return 0;
    }
    const unsigned long window = std::stoul(found.substr(0, found.find('\n')));
    // The card screen is up once the id field waits for input: the window
    // takes keys from then on (a key typed earlier is still queued for it).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return window;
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
};

TEST_F(CardWindowTest, ACardTypedAndSavedInTheWindowIsInTheDatabase) {
  CardProgramRun run(scratch_.path() / "run", scratch_.path() / "files");
  pid_t pid = 0;
  const unsigned long window = StartInWindow(run, pid);
  ASSERT_NE(window, 0u) << "no window";
  ASSERT_TRUE(Type(window, "win1"));
  ASSERT_TRUE(Key(window, "Return"));  // no such card: the text of a new one
  ASSERT_TRUE(Type(window, "Typed in a window"));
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
// The one is closed from the desktop, the other by SIGTERM.
TEST_F(CardWindowTest, TwoCopiesShareOneDatabase) {
  const auto work = scratch_.path() / "shared";
  CardProgramRun first(work, scratch_.path() / "first");
  CardProgramRun second(work, scratch_.path() / "second");
  MakeCardDatabase(first.Database(), {{"OLD", "", {"kept"}}});
  pid_t first_pid = 0;
  pid_t second_pid = 0;
  const unsigned long first_window = StartInWindow(first, first_pid);
  ASSERT_NE(first_window, 0u);
  const unsigned long second_window = StartInWindow(second, second_pid);
  ASSERT_NE(second_window, 0u);
  // Side by side, so that a click meant for one does not land on the other.
  ASSERT_TRUE(Xdotool("windowmove --sync " + std::to_string(first_window) + " 0 0"));
  ASSERT_TRUE(Xdotool("windowmove --sync " + std::to_string(second_window) + " 800 0"));

  ASSERT_TRUE(Type(first_window, "both"));
  ASSERT_TRUE(Key(first_window, "Return"));
  ASSERT_TRUE(Type(first_window, "seen by both"));
  ASSERT_TRUE(ClickButton(first_window, kFocusSave));
  ASSERT_TRUE(WaitUntil([&] { return testing::CardCount(first.Database()) == 2; }));

  // The other copy finds it.
  ASSERT_TRUE(Type(second_window, "both"));
  ASSERT_TRUE(Key(second_window, "Return"));
  ASSERT_TRUE(ClickButton(second_window, kFocusPrint));
  const auto printed = second.File("printer.txt");
  ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(printed).empty(); })) << "nothing printed";
  EXPECT_EQ(ReadWholeFile(printed),
            CardPrintout(testing::RecordOf({"BOTH", kCoverPicture, {"seen by both"}})))
      << "the other copy shows the card saved in the first";

  ASSERT_TRUE(SendCloseRequest(server_.Name(), first_window));
  ::kill(second_pid, SIGTERM);
  for (auto [run, pid] : {std::pair{&first, first_pid}, std::pair{&second, second_pid}}) {
    const ProgramResult result = run->Finish(pid);
    EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  }
  EXPECT_EQ(CardIds(first.Database()), (std::vector<std::string>{"BOTH", "OLD"}));
  ExpectClosedCleanly(first.Database());
  const ProgramResult check = [&] {
    ProgramResult r;
    std::string out;
    r.exit_status =
        RunTool(std::string(CARDORA_DB_PROGRAM) + " check '" + first.Database().string() + "'",
                &out)
            ? 0
            : 1;
    r.out = out;
    return r;
  }();
  EXPECT_EQ(check.exit_status, 0) << check.out;
}

// A copy ended (here by SIGTERM) while another program holds the file's
// header for a moment waits for it and then closes the file cleanly: the
// close request that ended the run gives up no wait of the close.
TEST_F(CardWindowTest, AnEndWhileAnotherProgramHoldsTheFileWaitsAndClosesIt) {
  CardProgramRun run(scratch_.path() / "run", scratch_.path() / "files");
  MakeCardDatabase(run.Database(), {{"A", "", {}}});
  pid_t pid = 0;
  ASSERT_NE(StartInWindow(run, pid), 0u) << "no window";
  // The header's range, as every operation of another program takes it.
  const int other = ::open(run.Database().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 512;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
  ::kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(ended.si_pid, 0) << "the program ended without waiting to close the file";
  ::close(other);
  const ProgramResult result = run.Finish(pid);
  EXPECT_EQ(result.exit_status, kExitNormal) << result.err;
  ExpectClosedCleanly(run.Database());
}

}  // namespace
}  // namespace cardora::app

// The headless back end run by an input script, as a user's session would be.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/headless_display.h"
#include "platform/input_script.h"
#include "platform/png_test_support.h"

namespace cardora::platform {
namespace {

// Each test gets its own scratch directory for screenshots and scripts, made before it and removed
// with its contents afterwards.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/cardora_script_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // A failed assertion here leaves only this helper: the test body goes on with no script loaded,
  // and its own checks then fail.
  void Load(HeadlessDisplay& display, const std::string& text) {
    InputScript script;
    std::string message;
    ASSERT_TRUE(ParseInputScript(text, script, message)) << message;
    display.LoadScript(std::move(script));
  }
  std::string dir_;
};

TEST(ScriptFormat, BadLinesAreReportedWithTheirNumbers) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"key Enter\nkey Nowhere\n", "line 2"},
      {"move 10\n", "line 1"},
      {"move 10 x\n", "line 1"},
      {"click 1 2 middle\n", "line 1"},
      {"down sideways\n", "line 1"},
      {"wait -3\n", "line 1"},
      {"wait 99999999999\n", "line 1"},
      {"shot\n", "line 1"},
      {"\n# fine\njump\n", "line 3"},
      {"quit now\n", "line 1"},
      {"key\n", "line 1"},
  };
  for (const auto& c : cases) {
    InputScript script;
    std::string message;
    EXPECT_FALSE(ParseInputScript(c.text, script, message)) << c.text;
    EXPECT_NE(message.find(c.line), std::string::npos) << message;
    // Nothing of a refused script is handed out, not even the good first line of the "key Nowhere"
    // case.
    EXPECT_TRUE(script.empty());
  }
  InputScript script;
  std::string message;
  // Eleven lines give ten commands, as the comment line yields none. The text also covers a CR LF
  // line end, indentation, a comment after a command, and a # that is itself the key.
  ASSERT_TRUE(ParseInputScript(
      "# a session\r\n  key a  # the letter\nkey #\ntype  two # words\nclick 5 6 RIGHT\n"
      "down\nup right\nkey Alt\nwait 0\nshot out.png\nquit\n",
      script, message))
      << message;
  ASSERT_EQ(script.size(), 10u);
  EXPECT_EQ(script[0].text, "a");
  EXPECT_EQ(script[1].text, "#");
  // One blank separates the word from its text; the second blank belongs to what is typed.
  EXPECT_EQ(script[2].text, " two # words") << "type takes the rest of the line";
  EXPECT_EQ(script[3].kind, ScriptCommand::Kind::kClick);
  EXPECT_EQ(script[3].button, 1);
  // A button command that names no button means the left one, 0.
  EXPECT_EQ(script[4].button, 0);
  EXPECT_EQ(script[6].kind, ScriptCommand::Kind::kAltAlone);
  EXPECT_EQ(script[8].text, "out.png");
  EXPECT_EQ(script[9].kind, ScriptCommand::Kind::kQuit);
}

// The generator starts from a fixed seed, so every run tries the same 200 texts and a failure can
// be repeated. The "\nkey " put in now and then gives the parser lines that begin like real
// commands.
TEST(ScriptFormat, BinaryGarbageIsRefusedOrRunsWithoutHarm) {
  uint32_t seed = 99;
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 64; ++i) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(static_cast<char>(seed >> 24));
      if (seed % 5 == 0) text += "\nkey ";
    }
    InputScript script;
    std::string message;
    // Being refused is a good result; only a text that parses is run, and it must then reach its
    // close request within 200 looks at the keyboard.
    if (!ParseInputScript(text, script, message)) continue;
    HeadlessDisplay display;
    display.LoadScript(std::move(script));
    for (int i = 0; i < 200 && !display.CloseRequested(); ++i)
      display.Keyboard().ReadCode();
    EXPECT_TRUE(display.CloseRequested());
  }
}

// Runs a whole session through a polling loop. RunScript holds back the next command until the
// last event was taken, so the loop has to look at the mouse, the Alt flag and the keyboard in
// each pass.
TEST_F(Script, ASessionRunsTakesAScreenshotAndEndsWithACloseRequest) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  std::string shot = dir_ + "/shot.png";
  Load(display, "key a\ntype hé\nkey F1\nkey Alt\nmove 10 20\nclick 30 40 right\nwait 100\nshot " +
                    shot + "\n");
  display.Mouse().Reset();
  display.Mouse().Show();
  display.Graphics().FilledBox(0, 0, 639, 479, 1);
  display.Graphics().FilledBox(600, 400, 639, 479, 14);

  // A program's waiting loop, as the controls poll.
  std::vector<int> keys;
  std::vector<MouseStatus> mouse;
  int32_t start = display.Clock().Ticks();
  int passes = 0;
  // The pass limit turns a script that gets stuck into a failed check instead of an endless loop.
  while (!display.CloseRequested() && ++passes < 10000) {
    MouseStatus m = display.Mouse().State();
    // Only changes are recorded, so the list stays short and a press and its release show up as
    // separate entries.
    if (mouse.empty() || m.x != mouse.back().x || m.y != mouse.back().y ||
        m.buttons != mouse.back().buttons) {
      mouse.push_back(m);
    }
    // The -1 is this loop's own mark for Alt pressed alone; it keeps that event in order among the
    // key codes.
    if (display.Keyboard().TakeAltAlone()) keys.push_back(-1);
    if (int k = display.Keyboard().ReadCode(); k != 0) keys.push_back(k);
    display.Clock().Ticks();
  }
  EXPECT_TRUE(display.CloseRequested()) << "the end of the script closes";
  EXPECT_TRUE(display.ScriptFinished());
  // The é arrives as its code page 437 byte, 0x82, and F1, which has no character, as its scan
  // code 59 made negative.
  EXPECT_EQ(keys, (std::vector<int>{'a', 'h', 0x82, -59, -1}));
  // The move, then the click's own move, press and release, make four changes. Stopping here also
  // keeps back() off an empty list.
  ASSERT_GE(mouse.size(), 4u);
  auto seen = [&](int x, int y, int buttons) {
    for (const auto& m : mouse) {
      if (m.x == x && m.y == y && m.buttons == buttons) return true;
    }
    return false;
  };
  EXPECT_TRUE(seen(10, 20, 0));
  EXPECT_TRUE(seen(30, 40, 0));
  EXPECT_TRUE(seen(30, 40, kMouseRight)) << "the press is seen before the release";
  EXPECT_EQ(mouse.back().buttons, 0);
  // RunScript lets go of all three buttons when the script ends; a button that is already up must
  // not count as released again.
  EXPECT_EQ(display.Mouse().Releases(1).count, 1);
  // Reading the virtual clock moves it on as well, so the 100 ticks of the wait are a lower bound.
  EXPECT_GE(display.Clock().Peek() - start, 100);
  EXPECT_TRUE(display.ScriptErrors().empty());

  Png png;
  ASSERT_TRUE(ReadPng(shot, png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);
  // (620, 450) lies in the second box, drawn in colour 14 over the first; (300, 300) below lies
  // only in the first, in colour 1.
  EXPECT_EQ(png.At(620, 450)[0], 255) << "yellow";
  EXPECT_EQ(png.At(620, 450)[2], 85);
  EXPECT_EQ(png.At(300, 300)[2], 170) << "blue";
  // The pointer (hot spot at its tip) is drawn where it was: black outline at
  // the tip, white inside below it.
  EXPECT_EQ(png.At(30, 40)[0], 0);
  EXPECT_EQ(png.At(30, 40)[2], 0);
  EXPECT_EQ(png.At(31, 45)[0], 255);
}

// Checks the pacing in both directions: a key is held until the queue is empty, a mouse change
// until the mouse is looked at.
TEST_F(Script, EventsWaitForTheProgramToTakeThePreviousOne) {
  HeadlessDisplay display;
  Load(display, "key a\nkey b\nmove 1 1\nmove 2 2\nmove 3 3\n");
  EXPECT_EQ(display.Keyboard().Count(), 1);
  // Fifty looks stay far below kPatiencePolls, so b is not let through by the patience limit.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(display.Keyboard().Count(), 1) << "b waits until a is read";
  EXPECT_EQ(display.Keyboard().ReadCode(), 'a');
  EXPECT_EQ(display.Keyboard().ReadCode(), 'b');
  EXPECT_EQ(display.Mouse().State().x, 1);
  // The look above took the first move, so the second is delivered during these polls. The third
  // then stays back, because looking at the keyboard does not set mouse_looked_.
  for (int i = 0; i < 50; ++i)
    display.Keyboard().Count();
  EXPECT_EQ(display.Mouse().State().x, 2) << "one change per look at the mouse";
  EXPECT_FALSE(display.CloseRequested());
  EXPECT_EQ(display.Mouse().State().x, 3);
  // The last move has been seen, so this poll finds the script at its end and requests the close.
  display.Keyboard().Count();
  EXPECT_TRUE(display.CloseRequested());
}

TEST_F(Script, KeysArriveWhenTheProgramLooksForThemSoThatNoFlushEatsThem) {
  HeadlessDisplay display;
  Load(display, "key a\nkey b\nkey c\n");
  display.Mouse().State();
  // Queued() is what RunScript itself asks; Count() would be a look at the keyboard and bring the
  // key.
  EXPECT_EQ(display.Keyboard().Queued(), 0) << "a look at the mouse brings no key";
  EXPECT_EQ(display.Keyboard().ReadCode(), 'a');
  // A control ends and the next begins: the mouse is read, the queue emptied.
  display.Mouse().State();
  // Flushing must not act as a look that delivers: b is still in the script, not in the queue, and
  // survives both calls.
  display.Keyboard().Flush();
  display.Keyboard().Flush();
  // Peek brings b but leaves it in the queue, where the next Flush finds it.
  EXPECT_EQ(display.Keyboard().Peek(), 'b');
  display.Keyboard().Flush();  // b was waiting: dropped
  EXPECT_EQ(display.Keyboard().ReadCode(), 'c');
}

TEST_F(Script, AShotShowsTheScreenTheProgramWaitsOn) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeVga));
  const std::string shot = dir_ + "/waiting.png";
  Load(display, "key a\nshot " + shot + "\n");
  EXPECT_EQ(display.Keyboard().ReadCode(), 'a');
  // With a read, the shot is next in the script, but like a key it waits for a look at the
  // keyboard.
  display.Mouse().State();  // still drawing what the key asked for
  EXPECT_FALSE(std::ifstream(shot).good());
  display.Graphics().Clear(1);
  EXPECT_EQ(display.Keyboard().Count(), 0);  // waiting for the next key
  Png png;
  ASSERT_TRUE(ReadPng(shot, png));
  EXPECT_EQ(png.At(320, 240)[2], 170) << "the screen as it was drawn, in colour 1 (blue)";
  EXPECT_EQ(png.At(320, 240)[0], 0);
}

TEST_F(Script, AButtonLeftHeldIsLetGoAtTheEnd) {
  HeadlessDisplay display;
  Load(display, "move 10 20\ndown left\n");
  EXPECT_EQ(display.Mouse().State().x, 10);
  // This second look delivers the press, as the first one took the move.
  EXPECT_EQ(display.Mouse().State().buttons & 1, 1);
  display.Keyboard().Count();
  MouseStatus after = display.Mouse().State();
  EXPECT_EQ(after.buttons & 1, 0) << "a loop waiting for the release must end";
  // RunScript passes its end again at each later poll and lets go of the buttons each time, yet
  // one release is counted.
  EXPECT_EQ(display.Mouse().Releases(0).count, 1);
  EXPECT_TRUE(display.CloseRequested());
}

TEST_F(Script, QuitClosesAndTextModeShotsShowTheTextScreen) {
  HeadlessDisplay display;
  ASSERT_TRUE(display.SetMode(kModeText));
  display.Text().SetColour(15, 4);
  display.Text().Clear();
  display.Text().Print("\xDB");
  std::string shot = dir_ + "/text.png";
  std::string bad = dir_ + "/no/such/dir/x.png";
  Load(display, "shot " + shot + "\nshot " + bad + "\nquit\nkey a\n");
  // One look is enough for both shots and the quit, since none of them sets a waiting flag. The
  // shot that fails is noted and the script goes on.
  display.Keyboard().Count();
  EXPECT_TRUE(display.CloseRequested());
  ASSERT_EQ(display.ScriptErrors().size(), 1u);
  EXPECT_NE(display.ScriptErrors()[0].find("line 2"), std::string::npos);
  Png png;
  ASSERT_TRUE(ReadPng(shot, png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  // The picture is 640 pixels wide for 80 columns, so a cell is 8 wide: x = 3 is in the first cell
  // and x = 12 in the second.
  EXPECT_EQ(png.At(3, 3)[0], 255) << "the block glyph in white";
  EXPECT_EQ(png.At(12, 3)[0], 170) << "the red background of the next cell";
  EXPECT_EQ(png.At(12, 3)[1], 0);
}

TEST_F(Script, EnvironmentChoosesTheHeadlessDisplayAndItsScript) {
  std::string script = dir_ + "/input.txt";
  std::ofstream(script) << "key x\n";
  setenv("CARDORA_DISPLAY", "headless", 1);
  setenv("CARDORA_SCRIPT", script.c_str(), 1);
  setenv("CARDORA_ADAPTER", "EGA", 1);
  auto display = MakeDisplayFromEnvironment();
  EXPECT_STREQ(display->BackEndName(), "headless");
  EXPECT_EQ(display->AdapterClass(), kAdapterEgaColour);
  EXPECT_EQ(display->Keyboard().ReadCode(), 'x');
  display->Keyboard().Count();
  EXPECT_TRUE(display->CloseRequested());
  // A script that cannot be read: the run ends where it first waits.
  std::ofstream(script) << "key x\nfly away\n";
  display = MakeDisplayFromEnvironment();
  // The bad second line refuses the whole file, so not even the x of its good first line arrives.
  EXPECT_EQ(display->Keyboard().ReadCode(), 0);
  EXPECT_TRUE(display->CloseRequested());
  // The environment belongs to the whole test process, so the variables are removed before other
  // tests run. The checks above are EXPECTs, which do not return early and skip this.
  unsetenv("CARDORA_DISPLAY");
  unsetenv("CARDORA_SCRIPT");
  unsetenv("CARDORA_ADAPTER");
}

TEST_F(Script, TheTextScreenIsLeftOnStandardOutputAtTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child's standard output becomes the pipe, so the parent can read exactly what Shutdown
  // leaves there.
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    HeadlessDisplay display;
    display.SetMode(kModeText);
    display.Text().Locate(2, 1);
    display.Text().Print("Error  7 Occured, Program Aborted.   ");
    display.Shutdown();
    // A second Shutdown must not print the screen again.
    display.Shutdown();
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent, so
    // nothing of the test run itself gets into the pipe.
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or read would never report the end of the
  // data and the loop below would hang.
  close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The text comes once, without its trailing blanks and without the empty rows of the screen.
  EXPECT_EQ(out, "Error  7 Occured, Program Aborted.\n");
}

}  // namespace
}  // namespace cardora::platform

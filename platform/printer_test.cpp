// Printouts to a file or through `lp`.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless_display.h"

namespace cardora::platform {
namespace {

// Gives each test its own directory and puts the changed environment back, since CARDORA_PRINTER
// and PATH belong to the whole process.
class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/cardora_printer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* old_path = std::getenv("PATH");
    saved_path_ = old_path ? old_path : "";
  }
  void TearDown() override {
    unsetenv("CARDORA_PRINTER");
    // PATH comes back before the shell command below, which has to find rm through it.
    setenv("PATH", saved_path_.c_str(), 1);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
  std::string saved_path_;
};

TEST_F(Printer, FileOutputAppendsAndFailuresRaiseThePrinterError) {
  HeadlessDisplay display;
  std::string file = dir_ + "/out.txt";
  setenv("CARDORA_PRINTER", file.c_str(), 1);
  EXPECT_EQ(display.Printer().Print("ID : ab\r\n"), 0);
  EXPECT_EQ(display.Printer().Print("-----\r\n"), 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "ID : ab\r\n-----\r\n");
  // Opening creates a missing file but not a missing directory, so this fails.
  setenv("CARDORA_PRINTER", (dir_ + "/missing/out.txt").c_str(), 1);
  EXPECT_EQ(display.Printer().Print("x"), kPrinterError);

  // lp: a stand-in that keeps its input, one that fails, none at all.
  unsetenv("CARDORA_PRINTER");
  std::string kept = dir_ + "/lp_input";
  {
    std::ofstream lp(dir_ + "/lp");
    // cat needs its full path because PATH will hold only the test directory. The echo checks that
    // the client's own output does no harm.
    lp << "#!/bin/sh\n/bin/cat > '" << kept << "'\necho request id is x\n";
  }
  chmod((dir_ + "/lp").c_str(), 0755);
  setenv("PATH", dir_.c_str(), 1);
  EXPECT_EQ(display.Printer().Print("card\r\n"), 0);
  // The file can be read at once because Print waits for the client to exit.
  std::ifstream got(kept, std::ios::binary);
  std::stringstream received;
  received << got.rdbuf();
  EXPECT_EQ(received.str(), "card\r\n");
  {
    std::ofstream lp(dir_ + "/lp");
    lp << "#!/bin/sh\nexit 1\n";
  }
  // This is more than a Linux pipe holds by default, so the write cannot finish without a reader.
  EXPECT_EQ(display.Printer().Print(std::string(200000, 'x')), kPrinterError)
      << "a client that stops reading does not end the program";
  setenv("PATH", (dir_ + "/none").c_str(), 1);
  EXPECT_EQ(display.Printer().Print("card\r\n"), kPrinterError);
}

}  // namespace
}  // namespace cardora::platform

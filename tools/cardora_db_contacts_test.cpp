// cardora-db's commands for the contacts world, run as a program: vCard
// export and import with the contacts programs of the system (Debian's
// python3-vobject, khard and abook read what the tool writes and write what
// it reads; scripts/setup.sh installs them), find and print.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/card_printout.h"
#include "tools/card_text.h"
#include "tools/json_card.h"
#include "tools/tool_test_support.h"
#include "ui/screen/gif_reader.h"

// Passed to posix_spawn as it stands at each call, so the CARDORA_PRINTER and PATH that a test
// sets with setenv reach the program it runs.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using cardora::tools::testing::ReadFile;
using cardora::tools::testing::Result;
using cardora::tools::testing::WriteFile;

// The contacts programs, from Debian's packages (not a Python of the user's).
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kKhard = "/usr/bin/khard";
constexpr const char* kAbook = "/usr/bin/abook";
constexpr const char* kConvert = "/usr/bin/convert";

// Fixture for tests that mix cardora-db with other contacts programs. Each child starts in dir_,
// so tests name files such as cards.dat by bare name in the arguments and reach the same files
// from this process through Path().
class ContactsCommandsTest : public cardora::tools::testing::TemporaryDirectoryTest {
 protected:
  void SetUp() override {
    // A missing program is a fatal failure: SetUp returns before the base class's SetUp has run,
    // and googletest then skips the test body.
    for (const char* program : {kPython, kKhard, kAbook, kConvert}) {
      ASSERT_EQ(::access(program, X_OK), 0) << program << " is missing: run scripts/setup.sh";
    }
    TemporaryDirectoryTest::SetUp();
  }

  // Runs a program in the test's directory, standard input from `input`.
  Result Run(std::vector<std::string> arguments, const std::string& input = "") {
    // Input goes through a file and not a pipe, so a child may read all, some or none of it
    // without this process having to feed it. With the default empty input the child meets end of
    // file at once.
    WriteFile(Path(".in"), input);
    posix_spawn_file_actions_t actions;
    // The child carries out these actions in the order they are added. Its output goes to files
    // too, so a child that writes a lot cannot block on a full pipe while waitpid waits for it;
    // O_TRUNC drops what the run before left.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, Path(".in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Path(".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, Path(".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Makes relative names in the arguments resolve in the test's directory. It moves the child
    // alone; a chdir here would move the whole test program.
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    std::vector<char*> argv;
    // posix_spawn wants char* without const, so argv points into the strings of arguments, which
    // is this function's own copy. The vector must not change between here and the call.
    for (std::string& a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Result result;
    // argv[0] is taken as a path and not looked up in PATH, which is why the programs above are
    // absolute and why a test may change PATH and still start the tool. On an error there is no
    // child to wait for, so the function returns early; it uses ADD_FAILURE because ASSERT cannot
    // stand in a function that returns a value.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      ADD_FAILURE() << "cannot start " << arguments[0];
      return result;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gets 128 plus the signal's number, as in a shell: SIGSEGV, 11 on
    // Linux, gives 139. A check for status 0, 1 or 2 therefore fails on a crash.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read after waitpid, when the child has written all it will write.
    result.out = ReadFile(Path(".out"));
    result.err = ReadFile(Path(".err"));
    return result;
  }

  Result Db(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), CARDORA_DB_PROGRAM);
    return Run(std::move(arguments), input);
  }

  // A box of cards: commas, semicolons and backslashes, names in code page
  // 437's letters, a note long enough to be folded, duplicate ids, and a
  // card with a picture.
  void MakeBox(const std::string& db) {
    // An ASSERT that fails in this helper ends MakeBox alone; the calling test goes on with the
    // failure recorded.
    ASSERT_EQ(Db({"create", db}).exit_status, 0);
    // The export turns this picture into the vCard's photo, so the file has to lie beside the
    // database under the name the CSV gives.
    ASSERT_EQ(Run({kConvert, "-size", "40x50", "gradient:red-blue", "face.gif"}).exit_status, 0);
    // Some literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, \x9Fe would swallow the e of Straße. The rows are out of id order on purpose
    // of no test here; what matters is that the two smith cards share an id and that one of them
    // has the picture.
    const std::string csv =
        "id,picture,text\r\n"
        "smith,face.gif,\"Jo Smith\n12 Long Road, Leeds; UK\nTel: 0113 496 0000\"\r\n"
        "smith,,\"Jo Smith (work)\nback\\slash; a,b\"\r\n"
        "muller,,\"J\xC3\xB6rg M\xC3\xBCller\nStra\xC3\x9F"
        "e 5\nZ\xC3\xBCrich\"\r\n"
        "nunez,,\"Se\xC3\xB1or N\xC3\xBA\xC3\xB1"
        "ez\n\xC2\xBD price \xC2\xA3"
        "5\"\r\n"
        "long,,\"aaaaaaaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbbbbbbb\n"
        "ccccccccccccccccccccccccc\nddddddddddddddddddddddddd\"\r\n";
    WriteFile(Path("box.csv"), csv);
    const Result imported = Db({"import", db, "box.csv"});
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
  }

  // Each vCard of a file in a file of its own, as khard's address books
  // (vdirs) keep them.
  void SplitIntoVdir(const std::string& book, const fs::path& vdir) {
    fs::create_directories(vdir);
    const std::string data = ReadFile(Path(book));
    std::size_t start = 0;
    int n = 0;
    while ((start = data.find("BEGIN:VCARD", start)) != std::string::npos) {
      // END:VCARD with its CR LF is 9 + 2 = 11 characters, so end is the first position after the
      // card and the next search starts there. This counts on each BEGIN:VCARD having such an end,
      // as in the books the tool exports here.
      const std::size_t end = data.find("END:VCARD\r\n", start) + 11;
      WriteFile(vdir / (std::to_string(n++) + ".vcf"), data.substr(start, end - start));
      start = end;
    }
  }
};

// Reads one exported book with three separate programs: vobject for the exact names, notes and
// photos, khard for names and an address line, abook for names after its own conversion to CSV.
TEST_F(ContactsCommandsTest, ExportedBooksAreReadByVobjectKhardAndAbook) {
  MakeBox("cards.dat");
  ASSERT_EQ(Db({"export", "cards.dat", "book.vcf"}).exit_status, 0);
  const std::string book = ReadFile(Path("book.vcf"));
  // A vCard line is folded by a line break followed by a blank. The long card's four lines of 25
  // letters make a note of over 100 characters, past the 75 octets at which vCard lines are
  // folded.
  EXPECT_NE(book.find("\r\n "), std::string::npos) << "no folded line";

  // The script prints one line for each card and turns the note's line breaks into slashes, so
  // that a multi-line note can be compared as one line.
  const Result vobject = Run({kPython, "-c",
                              "import vobject\n"
                              "for card in vobject.readComponents(open('book.vcf').read()):\n"
                              "    print(card.fn.value, '|', card.note.value.replace('\\n', '/'),"
                              " '|', 'photo' in card.contents)\n"});
  ASSERT_EQ(vobject.exit_status, 0) << vobject.err;
  // Cards come out by id and, within an id, by picture: LONG, MULLER, NUNEZ, then the SMITH
  // without a picture before the one with face.gif, although the CSV had them the other way round.
  // The name is the first line of the card's text.
  EXPECT_EQ(vobject.out,
            "aaaaaaaaaaaaaaaaaaaaaaaaa | aaaaaaaaaaaaaaaaaaaaaaaaa/bbbbbbbbbbbbbbbbbbbbbbbbb/"
            "ccccccccccccccccccccccccc/ddddddddddddddddddddddddd | False\n"
            "Jörg Müller | Jörg Müller/Straße 5/Zürich | False\n"
            "Señor Núñez | Señor Núñez/½ price £5 | False\n"
            "Jo Smith (work) | Jo Smith (work)/back\\slash; a,b | False\n"
            "Jo Smith | Jo Smith/12 Long Road, Leeds; UK/Tel: 0113 496 0000 | True\n");

  SplitIntoVdir("book.vcf", Path("vdir"));
  // Both editors are /bin/true, which exits at once, so khard can never sit waiting for somebody
  // to edit.
  WriteFile(Path("khard.conf"), "[addressbooks]\n[[box]]\npath = " + Path("vdir").string() +
                                    "\n[general]\ndefault_action = list\neditor = /bin/true\n"
                                    "merge_editor = /bin/true\n");
  const Result list = Run({kKhard, "-c", "khard.conf", "list"});
  ASSERT_EQ(list.exit_status, 0) << list.err;
  for (const char* name : {"Jo Smith", "Jo Smith (work)", "Jörg Müller", "Señor Núñez"})
    EXPECT_NE(list.out.find(name), std::string::npos) << name << " in\n" << list.out;
  const Result show = Run({kKhard, "-c", "khard.conf", "show", "Jörg"});
  ASSERT_EQ(show.exit_status, 0) << show.err;
  EXPECT_NE(show.out.find("Straße 5"), std::string::npos) << show.out;

  // Without --outfile abook writes the CSV to standard output. The quotes in the names looked for
  // belong to the CSV, so "Jo Smith" has to be a whole field and the card with (work) does not
  // satisfy it.
  const Result abook = Run(
      {kAbook, "--convert", "--informat", "vcard", "--infile", "book.vcf", "--outformat", "csv"});
  EXPECT_EQ(abook.exit_status, 0);
  EXPECT_EQ(abook.err, "");
  for (const char* name : {"\"Jo Smith\"", "\"Jörg Müller\"", "\"Señor Núñez\""})
    EXPECT_NE(abook.out.find(name), std::string::npos) << name << " in\n" << abook.out;
}

// Goes the other way: vobject and abook write the books and cardora-db imports them into one
// database, so the second import also runs on a file that already has a card.
TEST_F(ContactsCommandsTest, BooksWrittenByClientsImportWithNamesPhonesAddressesAndPhotos) {
  ASSERT_EQ(Db({"create", "cards.dat"}).exit_status, 0);
  // A vCard 3.0 book written by vobject, with a JPEG photo.
  ASSERT_EQ(Run({kConvert, "-size", "300x400", "xc:red", "-fill", "blue", "-draw",
                 "rectangle 150,0 299,399", "photo.jpg"})
                .exit_status,
            0);
  const Result written =
      Run({kPython, "-c",
           "import vobject\n"
           "card = vobject.vCard()\n"
           "card.add('n').value = vobject.vcard.Name(family='Nowak', given='Anna')\n"
           "card.add('fn').value = 'Anna Nowak'\n"
           "card.add('org').value = ['Example Ltd']\n"
           "tel = card.add('tel'); tel.value = '+44 20 7946 0000'; tel.type_param = 'WORK'\n"
           "tel = card.add('tel'); tel.value = '+44 7700 900000'; tel.type_param = 'CELL'\n"
           "card.add('adr').value = vobject.vcard.Address(street='1 High Street, Flat 2',"
           " city='Bath', code='BA1 1AA', country='UK')\n"
           "card.add('email').value = 'anna@example.com'\n"
           "card.add('note').value = 'Prefers e-mail; never calls before 9'\n"
           "photo = card.add('photo'); photo.value = open('photo.jpg', 'rb').read()\n"
           "photo.encoding_param = 'b'; photo.type_param = 'JPEG'\n"
           "open('vobject.vcf', 'w').write(card.serialize())\n"});
  ASSERT_EQ(written.exit_status, 0) << written.err;
  // Makes sure that vobject wrote version 3.0; otherwise the import below would pass without
  // testing that version.
  ASSERT_NE(ReadFile(Path("vobject.vcf")).find("VERSION:3.0"), std::string::npos);
  const Result imported = Db({"import", "cards.dat", "vobject.vcf"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(imported.out, "imported 1 card\n");
  EXPECT_EQ(imported.err, "");
  const Result shown = Db({"show", "cards.dat", "NOWAK"});
  // The id is the family name in capitals, and the photo's file is named after it. The note is
  // broken at a word to fit 25 columns: "Prefers e-mail; never" takes 21, and " calls" would make
  // it 27.
  EXPECT_EQ(shown.out,
            "id: NOWAK\npicture: NOWAK.gif\n\n"
            "Anna Nowak\nExample Ltd\n1 High Street, Flat 2\nBath BA1 1AA\nUK\n"
            "Work: +44 20 7946 0000\nMobile: +44 7700 900000\nEmail: anna@example.com\n"
            "Prefers e-mail; never\ncalls before 9\n");
  // DecodeGif reads bytes, so the string's characters are viewed as uint8_t without a copy; gif
  // has to outlive the span.
  const std::string gif = ReadFile(Path("NOWAK.gif"));
  const auto picture = cardora::ui::screen::DecodeGif(
      std::span(reinterpret_cast<const uint8_t*>(gif.data()), gif.size()), {});
  ASSERT_EQ(picture.status, cardora::ui::screen::kPictureOk);
  // The photo is reduced with its shape kept: 400 rows become 180, a factor of 0.45, and 300
  // columns × 0.45 = 135.
  EXPECT_EQ(picture.width, 135);
  EXPECT_EQ(picture.height, 180);

  // An abook address book converted to vCard by abook, with characters code
  // page 437 lacks.
  WriteFile(Path("book.abook"),
            "[format]\nprogram=abook\nversion=0.6.1\n\n"
            "[0]\nname=Anna Długa\nemail=anna@example.pl\naddress=ul. Długa 5\ncity=Gdańsk\n"
            "zip=80-831\ncountry=Poland\nphone=+48 58 123 4567\nmobile=+48 600 100 200\n\n"
            "[1]\nname=Émile Zola\naddress=21 rue de Bruxelles\ncity=Paris\nzip=75009\n");
  const Result converted = Run({kAbook, "--convert", "--informat", "abook", "--infile",
                                "book.abook", "--outformat", "vcard", "--outfile", "abook.vcf"});
  ASSERT_EQ(converted.exit_status, 0) << converted.err;
  const Result from_abook = Db({"import", "cards.dat", "abook.vcf"});
  ASSERT_EQ(from_abook.exit_status, 0) << from_abook.err;
  EXPECT_EQ(from_abook.out, "imported 2 cards\n");
  // Each missing character is named once for the card, though ł stands in both the name and the
  // address. The second card gives no warning, because code page 437 has É.
  EXPECT_EQ(from_abook.err,
            "cardora-db: warning: abook.vcf: vCard 1 \"Anna Długa\" (line 1): code page 437 lacks "
            "\"ł\" (U+0142), stored as \"l\", \"ń\" (U+0144), stored as \"n\"\n");
  // The id is made after the replacement, so it has a plain L.
  EXPECT_EQ(Db({"show", "cards.dat", "DLUGA"}).out,
            "id: DLUGA\npicture: \n\nAnna Dluga\nul. Dluga 5\nGdansk 80-831\nPoland\n"
            "Home: +48 58 123 4567\nMobile: +48 600 100 200\nEmail: anna@example.pl\n");
  EXPECT_EQ(Db({"show", "cards.dat", "ZOLA"}).out,
            "id: ZOLA\npicture: \n\nÉmile Zola\n21 rue de Bruxelles\nParis 75009\n");
}

// Round trips in two settings: beside the pictures the book was made from, and in directories that
// lack them, where the photo has to be turned back into a file.
TEST_F(ContactsCommandsTest, ExportThenImportGivesTheSameCardsAndPictures) {
  MakeBox("cards.dat");
  ASSERT_EQ(Db({"export", "cards.dat", "book.vcf"}).exit_status, 0);
  const Result before = Db({"export", "cards.dat", "-", "--format", "jsonl"});
  // Beside the same pictures: the same cards, and no new picture file.
  ASSERT_EQ(Db({"create", "again.dat"}).exit_status, 0);
  const Result imported = Db({"import", "again.dat", "book.vcf"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  // The JSON Lines hold each card's id, picture name and lines, so equal output also shows that
  // the card still names face.gif and that both SMITH cards came back.
  EXPECT_EQ(Db({"export", "again.dat", "-", "--format", "jsonl"}).out, before.out);
  EXPECT_FALSE(fs::exists(Path("SMITH.gif")));
  // In another directory the photo becomes a picture named after the id, in
  // the palette's colours; from then on it goes out and comes back as it is.
  const auto move_box = [&](const std::string& from, const std::string& to) {
    // Each trip starts with an empty directory and database, so the picture found there afterwards
    // was made by that import.
    fs::create_directory(Path(to));
    ASSERT_EQ(Db({"create", to + "/cards.dat"}).exit_status, 0);
    ASSERT_EQ(Db({"import", to + "/cards.dat", from}).exit_status, 0);
    ASSERT_EQ(Db({"export", to + "/cards.dat", to + "/book.vcf"}).exit_status, 0);
  };
  // The first trip may change the picture's colours; the second starts from that result and has to
  // give the same bytes, for the picture as well as for the book.
  move_box("book.vcf", "elsewhere");
  move_box("elsewhere/book.vcf", "third");
  const std::string gif = ReadFile(Path("elsewhere/SMITH.gif"));
  EXPECT_FALSE(gif.empty());
  EXPECT_EQ(ReadFile(Path("third/SMITH.gif")), gif);
  EXPECT_EQ(ReadFile(Path("third/book.vcf")), ReadFile(Path("elsewhere/book.vcf")));
  // The file on disk is a GIF, but the photo goes out as a PNG inside a data URI.
  EXPECT_NE(ReadFile(Path("third/book.vcf")).find("PHOTO:data:image/png;base64,"),
            std::string::npos);
  // Imported a second time there, the cards use the picture made before.
  ASSERT_EQ(Db({"import", "elsewhere/cards.dat", "elsewhere/book.vcf"}).exit_status, 0);
  EXPECT_FALSE(fs::exists(Path("elsewhere/SMITH-2.gif")));
}

// Checks two failures at different points: a target that is no database, and a book that is cut
// short. Neither may leave GREEN.gif, the file that the photo of this card would become.
TEST_F(ContactsCommandsTest, AFailedImportLeavesNoPictureBehind) {
  ASSERT_EQ(Run({kConvert, "-size", "20x20", "xc:green", "photo.png"}).exit_status, 0);
  // The vCard is put together by hand, with the base64 data on one unfolded line and CR LF written
  // out as escapes for Python.
  const Result written = Run({kPython, "-c",
                              "import base64\n"
                              "data = base64.b64encode(open('photo.png', 'rb').read()).decode()\n"
                              "open('one.vcf', 'w').write('BEGIN:VCARD\\r\\nVERSION:4.0\\r\\n"
                              "FN:Green\\r\\nPHOTO:data:image/png;base64,' + data + "
                              "'\\r\\nEND:VCARD\\r\\n')\n"});
  ASSERT_EQ(written.exit_status, 0) << written.err;
  WriteFile(Path("not-a-database.dat"), "just text\n");
  const Result failed = Db({"import", "not-a-database.dat", "one.vcf"});
  EXPECT_NE(failed.exit_status, 0);
  EXPECT_FALSE(fs::exists(Path("GREEN.gif")));
  EXPECT_EQ(ReadFile(Path("not-a-database.dat")), "just text\n");
  // A damaged book is refused before anything is made.
  ASSERT_EQ(Db({"create", "cards.dat"}).exit_status, 0);
  // The first three lines take 13 + 13 + 10 = 36 bytes, so 60 bytes end 24 characters into the
  // PHOTO line, before its data and before END:VCARD.
  WriteFile(Path("cut.vcf"), ReadFile(Path("one.vcf")).substr(0, 60));
  const Result cut = Db({"import", "cards.dat", "cut.vcf"});
  EXPECT_EQ(cut.exit_status, 1);
  EXPECT_EQ(cut.err,
            "cardora-db: cut.vcf: line 1: the vCard that starts here has no END:VCARD; nothing "
            "was imported\n");
  EXPECT_EQ(Db({"count", "cards.dat"}).out, "0\n");
  EXPECT_FALSE(fs::exists(Path("GREEN.gif")));
}

TEST_F(ContactsCommandsTest, FindShowsTheMatchingCardsInIdOrderOrTheirNumber) {
  MakeBox("cards.dat");
  // A card has to hold both words, in either case of letters, so the SMITH card without a road is
  // left out. Of the card that matches, the lines with one of the words are shown with their
  // numbers; its third line has neither.
  const Result found = Db({"find", "cards.dat", "smith", "ROAD"});
  EXPECT_EQ(found.exit_status, 0);
  EXPECT_EQ(found.out, "SMITH\n  1: Jo Smith\n  2: 12 Long Road, Leeds; UK\n");
  const Result many = Db({"find", "cards.dat", "ü"});
  EXPECT_EQ(many.out, "MULLER\n  1: Jörg Müller\n  3: Zürich\n");
  EXPECT_EQ(Db({"find", "cards.dat", "jo smith", "--count"}).out, "2\n");
  EXPECT_EQ(Db({"find", "cards.dat", "face"}).out, "SMITH\n  picture: face.gif\n");
  // No match is status 1 with nothing printed, so scripts can tell it from wrong arguments, which
  // give 2 below.
  const Result none = Db({"find", "cards.dat", "nobody"});
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "");
  const Result counted = Db({"find", "cards.dat", "nobody", "--count"});
  EXPECT_EQ(counted.exit_status, 1);
  EXPECT_EQ(counted.out, "0\n");
  const Result empty = Db({"find", "cards.dat", " "});
  EXPECT_EQ(empty.exit_status, 2);
  EXPECT_EQ(empty.err, "cardora-db: find needs a word to look for\n");
}

// The card program's printout of each card of an export in JSON Lines, in
// the export's order.
std::string PrintoutsOf(const std::string& jsonl) {
  // Builds the expected text from the exported cards with the library's own functions, so that the
  // print command is compared with CardPrintout and not with a copy of the layout.
  std::string printouts;
  std::size_t start = 0;
  while (start < jsonl.size()) {
    // The loop counts on a line feed after the last card too, as the export writes it; end + 1
    // then reaches the size and the loop stops.
    const std::size_t end = jsonl.find('\n', start);
    cardora::tools::CardText text;
    // Both calls return a value that tests true on an error, so false means that the card was
    // read.
    EXPECT_FALSE(cardora::tools::ParseJsonCard(jsonl.substr(start, end - start), text));
    cardora::app::CardRecord record;
    EXPECT_FALSE(cardora::tools::CardRecordFromText(text, record));
    printouts += cardora::app::CardPrintout(record);
    start = end + 1;
  }
  return printouts;
}

TEST_F(ContactsCommandsTest, PrintGivesTheCardProgramsPrintoutsOfTheCards) {
  MakeBox("cards.dat");
  const std::string all = PrintoutsOf(Db({"export", "cards.dat", "-", "--format", "jsonl"}).out);
  // Shows that the expected text is real before it is compared, since two empty results would be
  // equal as well. The id is padded to 6 columns and the line to 25.
  ASSERT_NE(all.find("ID : SMITH \r\nJo Smith                 \r\n"), std::string::npos) << all;
  const Result printed = Db({"print", "cards.dat", "--output", "-"});
  EXPECT_EQ(printed.exit_status, 0) << printed.err;
  EXPECT_EQ(printed.out, all);
  // Named cards in the order named, each id with all its cards.
  const Result named = Db({"print", "cards.dat", "muller", "SMITH", "--output", "named.txt"});
  EXPECT_EQ(named.exit_status, 0) << named.err;
  // The export's order is LONG, MULLER, NUNEZ, SMITH, SMITH. MULLER's printout therefore runs up
  // to NUNEZ, and everything from the first SMITH to the end is both SMITH cards.
  const std::size_t muller = all.find("ID : MULLER");
  const std::size_t nunez = all.find("ID : NUNEZ");
  const std::size_t smith = all.find("ID : SMITH");
  EXPECT_EQ(ReadFile(Path("named.txt")), all.substr(muller, nunez - muller) + all.substr(smith));
  // To the printer: the file CARDORA_PRINTER names takes them.
  ::setenv("CARDORA_PRINTER", Path("printer.txt").c_str(), 1);
  // The variable is taken away again right after the run, so that the next one goes to the real
  // printer's path.
  const Result to_printer = Db({"print", "cards.dat"});
  ::unsetenv("CARDORA_PRINTER");
  EXPECT_EQ(to_printer.exit_status, 0) << to_printer.err;
  EXPECT_EQ(to_printer.out, "printed 5 cards\n");
  EXPECT_EQ(ReadFile(Path("printer.txt")), all);
  // Without lp and without CARDORA_PRINTER the printer fails, and says so.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", Path("no-programs-here").c_str(), 1);
  // With PATH naming a directory that does not exist, lp cannot be found, while the tool itself
  // still starts because Run gives its path.
  const Result no_printer = Db({"print", "cards.dat", "smith"});
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(no_printer.exit_status, 1);
  EXPECT_EQ(no_printer.err,
            "cardora-db: the printer did not take the printout (lp is missing or failed; "
            "CARDORA_PRINTER names a file to print to instead)\n");
  // An id without a card prints nothing.
  const Result unknown = Db({"print", "cards.dat", "smith", "nobody", "--output", "none.txt"});
  EXPECT_EQ(unknown.exit_status, 1);
  EXPECT_EQ(unknown.err,
            "cardora-db: no card with id \"NOBODY\" in cards.dat; nothing was printed\n");
  EXPECT_FALSE(fs::exists(Path("none.txt")));
}

}  // namespace

/*
 * Builds the help texts of the cardora-db command line from one constant table, kHelp, and a
 * closing paragraph on the common option. UsageText() walks the whole table for names and
 * summaries, CommandHelpText() looks up one entry and joins its usage, text and example, and
 * CommandsWithHelp() gives the names alone. The table is separate from the one the parser checks
 * against in command_line.cpp, so a new command has to be entered in both. Nothing here changes at
 * run time, so the functions may be called in any order.
 */
#include "tools/command_help.h"

namespace cardora::tools {
namespace {

// The fields are plain pointers to literals, which lets the table be constexpr and its entries be
// handed out by address. The functions below add the line breaks between fields, so usage, summary
// and example end without one, while text ends with one.
struct CommandHelp {
  const char* name;
  const char* usage;    // after "cardora-db "; every command also takes --lock-wait
  const char* summary;  // the usage text's line
  const char* text;     // what it does, lines of at most 78 columns
  // Starts with "cardora-db", the command's name and a space, the form the test looks for under
  // "example:". It may be wider than 80 columns, since that test leaves such lines out of its
  // width check.
  const char* example;  // a command line
};

// One entry for every command of the command line, in the usage's order.
constexpr CommandHelp kHelp[] = {
    {"create", "create FILE", "a new, empty card database",
     "Makes a new, empty card database FILE with the card program's fields (id,\n"
     "picture, info) and its index \"id\". Nothing is left behind when it fails\n"
     "(a full disk, a directory that may not be written).\n",
     "cardora-db create MnemoInfo.Dat"},
    {"add",
     "add FILE ID [--picture NAME]\n"
     "                         [--text TEXT | --text-file PATH]",
     "one new card",
     "Adds one card. The id is put in upper case and cut to 6 characters, the\n"
     "picture name to 25, the text to 21 lines of 25 characters, as the card\n"
     "screen does; what is cut is said on standard error. --text-file - reads\n"
     "the text from standard input.\n",
     "cardora-db add MnemoInfo.Dat smith --picture smith.gif --text $'Jo Smith\\n12 Long Road'"},
    {"import",
     "import FILE INPUT [--format csv|jsonl|vcard]\n"
     "                         [--on-existing add|skip|replace]",
     "the cards of a CSV, JSON Lines or vCard file",
     "Adds the cards of INPUT (- is standard input), all of them or none. The\n"
     "format comes from the name's ending (.csv, .jsonl, .vcf, .vcard) or from\n"
     "--format. A card of an id the file holds already is added beside the\n"
     "file's cards of that id (--on-existing add, the default), left out (skip),\n"
     "or put in place of them (replace); the command says how many ids the file\n"
     "held already. What is cut to fit a card is said on standard error, with\n"
     "the card and its line of the input.\n",
     "cardora-db import MnemoInfo.Dat addresses.csv --on-existing skip"},
    {"export", "export FILE [OUTPUT] [--format csv|jsonl|vcard]", "every card into such a file",
     "Writes every card, in id order, to OUTPUT (standard output when it is - or\n"
     "left out; CSV unless the name's ending or --format says otherwise). The\n"
     "output is written under a temporary name and takes its name when whole.\n",
     "cardora-db export MnemoInfo.Dat backup.jsonl"},
    {"list", "list FILE", "id and picture of every card, in id order",
     "Lists the id and the picture name of every card, in id order. A card that\n"
     "cannot be read is named on standard error and left out (exit 1).\n",
     "cardora-db list MnemoInfo.Dat"},
    {"show", "show FILE ID [--near]", "the cards with an id, numbered",
     "Shows the card with the id; when several cards have it, every one of\n"
     "them, numbered as delete --nth takes them. --near: the cards of the first\n"
     "id at or after ID.\n",
     "cardora-db show MnemoInfo.Dat SMITH"},
    {"delete", "delete FILE ID [--all | --nth N]", "a card taken away, or all cards of an id",
     "Deletes the card with the id. When several cards have it, nothing is\n"
     "deleted unless --all says all of them (one change: all or none) or --nth N\n"
     "the N-th as show numbers them.\n",
     "cardora-db delete MnemoInfo.Dat SMITH --nth 2"},
    {"find", "find FILE TEXT... [--count]", "the cards that hold every word, any case",
     "Lists the cards whose id, picture name or text hold every word, without\n"
     "regard to the case of letters, in id order, each with the lines that hold\n"
     "a word; --count gives their number instead. Exit 1 when no card matches.\n",
     "cardora-db find MnemoInfo.Dat long road"},
    {"print", "print FILE [ID...] [--output PATH]", "printouts of the cards",
     "Prints the cards with the ids given (all of them, in id order, when none\n"
     "is given) as the card program prints a card: to the printer (lp, or the\n"
     "file CARDORA_PRINTER names), or with --output to PATH (- is standard\n"
     "output).\n",
     "cardora-db print MnemoInfo.Dat SMITH --output -"},
    {"count", "count FILE", "the number of cards",
     "Says how many cards the file holds, as its header counts them.\n",
     "cardora-db count MnemoInfo.Dat"},
    {"info", "info FILE", "header, fields, indexes and block usage",
     "Describes the file: its header, fields and indexes, how its blocks are\n"
     "used, and the kind of file system it lies on. Works on any file of the\n"
     "engine and reads it only.\n",
     "cardora-db info MnemoInfo.Dat"},
    {"check", "check FILE", "integrity check: 0 clean, 1 findings, 2 unreadable",
     "Checks every structure of the file and exits 0 when it is sound, 1 with\n"
     "its findings (what is damaged, in words, and the detail in brackets), 2\n"
     "when it cannot be read as a database. It waits for changes under way, so\n"
     "that it checks a state the file really had, and reads the file only.\n",
     "cardora-db check MnemoInfo.Dat"},
    {"backup", "backup FILE DEST", "a sound copy, taken while others use the file",
     "Copies FILE to DEST (into it, under FILE's name, when DEST is a directory)\n"
     "as it is between two changes: other programs go on using the file, and\n"
     "their changes wait while it is copied. The copy is checked, and takes\n"
     "the name DEST (in place of an older copy) only when it is sound.\n",
     "cardora-db backup MnemoInfo.Dat /var/backups/"},
    {"compact", "compact FILE", "the file made again, to shrink after deletions",
     "Makes FILE again with its cards and its index only, so that the room of\n"
     "deleted cards is given back. Only while no other program has the file\n"
     "open (the card program, another cardora-db). The new file is checked\n"
     "before it takes the name; the old one stays as FILE.bak.\n",
     "cardora-db compact MnemoInfo.Dat"},
    {"repair", "repair FILE [--output NEW]", "the cards of a damaged file saved in a new one",
     "Saves every card of a damaged FILE whose bytes are intact into a new,\n"
     "sound file NEW (FILE.repaired when --output is not given), with its index\n"
     "made again, and says how many cards were saved and how many lost. FILE is\n"
     "only read: put NEW in its place once no program has it open.\n",
     "cardora-db repair MnemoInfo.Dat --output MnemoInfo.new"},
    {"help", "help [COMMAND]", "the usage, or one command's help",
     "Shows the usage of every command, or the help of one command with an\n"
     "example (also: cardora-db COMMAND --help).\n",
     "cardora-db help import"},
};

constexpr const char* kCommonOptions =
    "--lock-wait TICKS: give up a wait for a lock another program holds after\n"
    "TICKS (18.2 a second, 0 to 1572480; 0: do not wait). Without it a wait for\n"
    "a card's block lasts 10 seconds and one for the whole file as long as it\n"
    "takes. Ctrl+C ends any wait (exit 130).\n";

// Gives the entry whose name matches exactly, case included, so "Add" finds nothing. The pointer
// leads into kHelp, which lives as long as the program.
const CommandHelp* Find(std::string_view name) {
  for (const CommandHelp& help : kHelp) {
    if (name == help.name) return &help;
  }
  return nullptr;
}

}  // namespace

std::string UsageText() {
  std::string text = "usage: cardora-db COMMAND FILE [ARGUMENTS] [--lock-wait TICKS]\n";
  for (const CommandHelp& help : kHelp) {
    text += "  " + std::string(help.name);
    // Pads the name so that the summaries start in one column: "add" gets 6 spaces, "compact" 2.
    // The subtraction is unsigned, so a name of more than 9 characters would wrap to a huge count
    // and make std::string throw; one of exactly 9 would touch its summary.
    text += std::string(9 - std::string_view(help.name).size(), ' ') + help.summary + "\n";
  }
  text +=
      "cardora-db help COMMAND (or COMMAND --help) shows a command's usage with an\n"
      "example.\n";
  return text + kCommonOptions;
}

std::optional<std::string> CommandHelpText(std::string_view command) {
  const CommandHelp* help = Find(command);
  // The empty name ends here too, so a caller that wants the general usage calls UsageText()
  // instead.
  if (help == nullptr) return std::nullopt;
  // usage has no line break at its end and gets two, for a blank line after it; text brings its
  // own, so one more gives the blank line before "example:". The std::string around usage is what
  // lets + join the pieces, as two char pointers cannot be added.
  return "usage: cardora-db " + std::string(help->usage) + "\n\n" + help->text + "\nexample:\n  " +
         help->example + "\n\n" + kCommonOptions;
}

// Returns copies in table order, which is not the parser's order (find and print stand before
// count here, after check there), so a comparison with CommandNames() has to sort both lists.
std::vector<std::string> CommandsWithHelp() {
  std::vector<std::string> names;
  for (const CommandHelp& help : kHelp)
    names.emplace_back(help.name);
  return names;
}

}  // namespace cardora::tools

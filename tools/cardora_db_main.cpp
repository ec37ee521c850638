/*
 * Hands the arguments after the program's name to RunCardoraDb and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/cardora_db.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return cardora::tools::RunCardoraDb(arguments, std::cin, std::cout, std::cerr);
}

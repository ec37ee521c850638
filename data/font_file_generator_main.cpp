// Writes the project's own font file "QXSYS.FNT" (bold and slanted sets made
// from the built-in fonts) to the path given as the only argument.
#include <cstdio>
#include <vector>

#include "ui/screen/font_file_styles.h"
#include "ui/screen/fonts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FILE\n", argc > 0 ? argv[0] : "font_file_generator");
    return 2;
  }
  const std::vector<uint8_t> file = cardora::ui::screen::BuildFontFile();
  if (file.size() != cardora::ui::screen::kFontFileSize) {
    std::fprintf(stderr, "font file has the wrong size\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write the font file\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}

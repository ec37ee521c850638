// Build-time generator of the built-in 8x8, 8x14 and 8x16 character sets.
//
// Reads PSF console fonts (version 1, gzip-compressed) from a directory and
// writes a C++ source with three tables of 256 glyphs in code page 437 order.
// A font with a Unicode table is placed by that table; a font without one is
// placed by the code page its name says. The build stops when a set lacks ink
// where code page 437 must have it (letters, box drawing, the check mark).
//
// Usage: font_table_generator <font directory> <output .cpp>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/code_page_437.h"

namespace {

using cardora::platform::host::UnicodeFromCp437;

struct PsfFont {
  int height = 0;
  int glyph_count = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> by_unicode;  // character -> glyph index
};

std::optional<std::vector<uint8_t>> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buffer[8192];
  for (;;) {
    int n = gzread(file, buffer, sizeof buffer);
    if (n < 0) {
      gzclose(file);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
    if (data.size() > (1u << 20)) break;  // no console font is that large
  }
  gzclose(file);
  return data;
}

// Code page positions of a font without a Unicode table: code page 437 with
// the given exceptions.
using Exceptions = std::map<int, char32_t>;

std::optional<PsfFont> LoadPsf(const std::string& path, const Exceptions* positional,
                               std::string& message) {
  auto data = ReadGzip(path);
  if (!data) {
    message = "cannot read " + path;
    return std::nullopt;
  }
  const auto& d = *data;
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) {
    message = path + " is not a version 1 PSF font";
    return std::nullopt;
  }
  PsfFont font;
  int mode = d[2];
  font.height = d[3];
  font.glyph_count = (mode & 1) ? 512 : 256;
  std::size_t glyph_bytes = static_cast<std::size_t>(font.glyph_count) * font.height;
  if (font.height == 0 || d.size() < 4 + glyph_bytes) {
    message = path + " is truncated";
    return std::nullopt;
  }
  font.glyphs.assign(d.begin() + 4, d.begin() + 4 + static_cast<long>(glyph_bytes));
  if ((mode & 2) && positional == nullptr) {
    std::size_t pos = 4 + glyph_bytes;
    for (int glyph = 0; glyph < font.glyph_count && pos + 1 < d.size(); ++glyph) {
      bool in_sequence = false;
      while (pos + 1 < d.size()) {
        unsigned value = d[pos] | (d[pos + 1] << 8);
        pos += 2;
        if (value == 0xFFFF) break;
        if (value == 0xFFFE) {
          in_sequence = true;  // combining sequences are not single characters
          continue;
        }
        if (!in_sequence) font.by_unicode.emplace(value, glyph);
      }
    }
  } else if (positional != nullptr) {
    for (int b = 0; b < 256 && b < font.glyph_count; ++b) {
      auto it = positional->find(b);
      char32_t u = it != positional->end() ? it->second : UnicodeFromCp437(static_cast<uint8_t>(b));
      if (u != 0) font.by_unicode.emplace(u, b);
    }
  }
  return font;
}

struct Source {
  std::string file;
  std::optional<Exceptions> positional;  // nullopt: use the font's own table
  bool only_listed = false;              // positional: only the exceptions count
};

bool HasInk(const uint8_t* glyph, int height) {
  for (int r = 0; r < height; ++r) {
    if (glyph[r] != 0) return true;
  }
  return false;
}

bool BuildSet(const std::string& dir, int height, const std::vector<Source>& sources,
              std::vector<uint8_t>& table, std::string& message) {
  std::vector<PsfFont> fonts;
  for (const auto& source : sources) {
    std::string why;
    std::optional<PsfFont> font;
    if (source.positional && source.only_listed) {
      // Only the listed positions: a font of another code page lends them.
      font = LoadPsf(dir + "/" + source.file, nullptr, why);
      if (font) {
        font->by_unicode.clear();
        for (auto [b, u] : *source.positional)
          font->by_unicode.emplace(u, b);
      }
    } else {
      font =
          LoadPsf(dir + "/" + source.file, source.positional ? &*source.positional : nullptr, why);
    }
    if (!font) {
      std::fprintf(stderr, "font_table_generator: %s (skipped)\n", why.c_str());
      continue;
    }
    if (font->height != height) {
      std::fprintf(stderr, "font_table_generator: %s is not %d rows high (skipped)\n",
                   source.file.c_str(), height);
      continue;
    }
    fonts.push_back(std::move(*font));
  }
  if (fonts.empty()) {
    message = "no usable " + std::to_string(height) + "-row font in " + dir;
    return false;
  }
  table.assign(static_cast<std::size_t>(256) * height, 0);
  for (int b = 1; b < 256; ++b) {
    char32_t u = UnicodeFromCp437(static_cast<uint8_t>(b));
    if (u == 0x20 || u == 0xA0) continue;  // blanks
    bool placed = false;
    for (const auto& font : fonts) {
      auto it = font.by_unicode.find(u);
      if (it == font.by_unicode.end()) continue;
      const uint8_t* glyph = &font.glyphs[static_cast<std::size_t>(it->second) * height];
      std::copy(glyph, glyph + height, &table[static_cast<std::size_t>(b) * height]);
      placed = true;
      break;
    }
    if (!placed) {
      std::fprintf(stderr, "font_table_generator: %d rows: no glyph for U+%04X (byte %d)\n", height,
                   static_cast<unsigned>(u), b);
    }
  }
  // Ink where the toolkit's texts and frames need it.
  std::vector<int> must;
  for (int b = 'A'; b <= 'Z'; ++b)
    must.push_back(b);
  for (int b = 'a'; b <= 'z'; ++b)
    must.push_back(b);
  for (int b = '0'; b <= '9'; ++b)
    must.push_back(b);
  for (int b = 0xB0; b <= 0xDF; ++b)
    must.push_back(b);
  must.push_back(251);
  for (int b : must) {
    if (!HasInk(&table[static_cast<std::size_t>(b) * height], height)) {
      message = std::to_string(height) + "-row set: byte " + std::to_string(b) + " has no ink";
      return false;
    }
  }
  return true;
}

void WriteTable(std::ofstream& out, const char* name, int height,
                const std::vector<uint8_t>& table) {
  out << "const uint8_t " << name << "[" << table.size() << "] = {";
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i % height == 0) out << "\n   ";
    out << " " << static_cast<int>(table[i]) << ",";
  }
  out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <font directory> <output .cpp>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // Code page 865 is 437 apart from three positions; 850 lends those three.
  const Exceptions cp865 = {{0x9B, 0x00F8}, {0x9D, 0x00D8}, {0xAF, 0x00A4}};
  const Exceptions cp850_lends = {{0xBD, 0x00A2}, {0xBE, 0x00A5}, {0xAF, 0x00BB}};
  struct Set {
    const char* name;
    int height;
    std::vector<Source> sources;
  };
  std::vector<Set> sets = {
      {"kFont8x8", 8, {{"cp865-8x8.psf.gz", cp865}, {"cp850-8x8.psf.gz", cp850_lends, true}}},
      {"kFont8x14", 14, {{"cp865-8x14.psf.gz", cp865}, {"cp850-8x14.psf.gz", cp850_lends, true}}},
      {"kFont8x16",
       16,
       {{"default8x16.psf.gz", std::nullopt},
        {"cp865-8x16.psf.gz", cp865},
        {"cp850-8x16.psf.gz", cp850_lends, true}}},
  };
  std::string output = argv[2];
  std::string temporary = output + ".tmp";
  std::ofstream out(temporary, std::ios::binary);
  out << "// Generated at build time by font_table_generator from the console fonts in\n// " << dir
      << ". Do not edit.\n\n#include \"platform/builtin_fonts.h\"\n\n"
      << "namespace cardora::platform {\nnamespace {\n\n";
  for (const auto& set : sets) {
    std::vector<uint8_t> table;
    std::string message;
    if (!BuildSet(dir, set.height, set.sources, table, message)) {
      std::fprintf(stderr, "font_table_generator: %s\n", message.c_str());
      out.close();
      std::remove(temporary.c_str());
      return 1;
    }
    WriteTable(out, set.name, set.height, table);
  }
  out << "}  // namespace\n\n"
      << "FontTable BuiltinFont8x8() { return FontTable{kFont8x8, 8}; }\n"
      << "FontTable BuiltinFont8x14() { return FontTable{kFont8x14, 14}; }\n"
      << "FontTable BuiltinFont8x16() { return FontTable{kFont8x16, 16}; }\n\n"
      << "}  // namespace cardora::platform\n";
  out.close();
  if (!out || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "font_table_generator: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

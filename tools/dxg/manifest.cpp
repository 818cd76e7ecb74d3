/*
 * Turns manifest text into image-set items and items back into manifest lines. LoadManifest reads
 * the file whole, has ParseManifest cut each line into words with a Tokenizer and check the
 * settings, and then loads the pictures. FormatManifestLine goes the other way, and the escapes
 * that Quoted writes are the ones Tokenizer undoes, so the two must change together. A bad line
 * raises plat::Exception with the source and line number in front.
 */
#include "manifest.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dxg_file.h"
#include "platform/errors.h"

namespace vellorin::dxg {
namespace {

// The carriage return counts as a blank because LoadManifest reads in binary mode: a line ending
// in CR LF would otherwise keep the CR in its last word.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into words; a word in double quotes may hold blanks and escapes.
class Tokenizer {
 public:
  // Only references are kept, so the line and the position text must outlive the tokenizer.
  Tokenizer(const std::string& line, const std::string& where) : line_(line), where_(where) {}

  bool Next(std::string& word) {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    // A '#' starts a comment only where a word could begin. Inside an unquoted word it is plain
    // text, so a#b is one word and transparent=#FF0000 reaches ParseColor whole.
    if (pos_ >= line_.size() || line_[pos_] == '#') return false;
    word.clear();
    if (line_[pos_] != '"') {
      while (pos_ < line_.size() && !IsBlank(line_[pos_])) word += line_[pos_++];
      return true;
    }
    ++pos_;
    while (true) {
      if (pos_ >= line_.size()) throw plat::Exception(where_ + ": unterminated quote");
      char c = line_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        word += c;
        continue;
      }
      if (pos_ >= line_.size()) throw plat::Exception(where_ + ": unterminated quote");
      char e = line_[pos_++];
      if (e == '"' || e == '\\') {
        // Both digits must be there before either is used: \x41 gives 4 * 16 + 1 = 65, the letter
        // A, while \x4 is refused as a bad escape.
        word += e;
      } else if (e == 'x' && pos_ + 1 < line_.size() && HexDigit(line_[pos_]) >= 0 &&
                 HexDigit(line_[pos_ + 1]) >= 0) {
        word += static_cast<char>(HexDigit(line_[pos_]) * 16 + HexDigit(line_[pos_ + 1]));
        pos_ += 2;
      } else {
        throw plat::Exception(where_ + ": bad escape in quotes");
      }
    }
    // A comment may touch the closing quote, but "a"b is refused rather than read as two words.
    if (pos_ < line_.size() && !IsBlank(line_[pos_]) && line_[pos_] != '#')
      throw plat::Exception(where_ + ": text right after a closing quote");
    return true;
  }

 private:
  const std::string& line_;
  const std::string& where_;
  size_t pos_ = 0;
};

plat::TColor ParseColor(const std::string& text, const std::string& where) {
  // One leading '#' is dropped, so #0000FF and 0000FF both give 255.
  std::string hex = text.size() == 7 && text[0] == '#' ? text.substr(1) : text;
  plat::TColor c = 0;
  if (hex.size() != 6) throw plat::Exception(where + ": colour '" + text + "' is not RRGGBB");
  for (char h : hex) {
    int d = HexDigit(h);
    if (d < 0) throw plat::Exception(where + ": colour '" + text + "' is not RRGGBB");
    // Each digit moves the earlier ones up four bits, so the first pair ends in the highest of the
    // three bytes.
    c = c << 4 | static_cast<plat::TColor>(d);
  }
  return c;
}

void ParsePattern(const std::string& text, int out[4], const std::string& where) {
  std::istringstream in(text);
  for (int i = 0; i < 4; ++i) {
    long v = -1;
    char comma = ',';
    if (i > 0) in >> comma;
    // A missing or overlong number fails the read, and a missing comma fails it too, as the stream
    // is then already in a failed state. For the first number comma keeps its starting value and
    // passes.
    if (!(in >> v) || comma != ',' || v < 0 || v > plat::kDxgMaxPatternValue)
      throw plat::Exception(where + ": pattern '" + text + "' is not PW,PH,SW,SH (each 0 to 4096)");
    out[i] = static_cast<int>(v);
  }
  char extra;
  if (in >> extra) throw plat::Exception(where + ": pattern '" + text + "' is not PW,PH,SW,SH");
}

// An empty word needs quotes or it would vanish from the line, and '#' needs them because it would
// start a comment at the front of a word.
bool NeedsQuotes(const std::string& word) {
  if (word.empty()) return true;
  for (unsigned char c : word)
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '\\' || c == '#') return true;
  return false;
}

}  // namespace

std::string Quoted(const std::string& word) {
  if (!NeedsQuotes(word)) return word;
  std::string out = "\"";
  // Bytes are taken as unsigned so that those from 0x80 up compare as large values and are
  // escaped, not as negative ones.
  for (unsigned char c : word) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < ' ' || c >= 0x7F) {
      // Room for the backslash, the x, two digits and the closing null. A line break in a name
      // becomes \x0A and so cannot split the manifest line.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::vector<ManifestLine> ParseManifest(const std::string& text, const std::string& source) {
  std::vector<ManifestLine> lines;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string where = source + ":" + std::to_string(number);
    Tokenizer words(raw, where);
    ManifestLine line;
    line.line = number;
    // A blank or comment line has no first word. It yields no item but still counts, so later
    // messages give the true line number.
    if (!words.Next(line.name)) continue;
    if (!words.Next(line.picture)) throw plat::Exception(where + ": a picture file must follow the name");
    bool have_pattern = false, have_transparency = false;
    for (std::string word; words.Next(word);) {
      size_t eq = word.find('=');
      // Without '=' the whole word is the key. That lets a bare opaque through, while a bare
      // pattern or transparent ends as an unknown setting.
      std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
      if (key == "pattern" && eq != std::string::npos) {
        if (have_pattern) throw plat::Exception(where + ": pattern given twice");
        ParsePattern(value, line.pattern, where);
        have_pattern = true;
      } else if ((key == "transparent" && eq != std::string::npos) || key == "opaque") {
        // Both transparency words share one flag, so opaque after transparent is refused as well
        // as a plain repeat.
        if (have_transparency) throw plat::Exception(where + ": transparency given twice");
        line.transparent = key == "transparent";
        line.color = eq == std::string::npos ? 0 : ParseColor(value, where);
        have_transparency = true;
      } else {
        throw plat::Exception(where + ": unknown setting '" + word + "'");
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string FormatManifestLine(const plat::TPictureCollectionItem& item, const std::string& picture) {
  std::string out = Quoted(item.Name) + " " + Quoted(picture);
  // Defaults are left out, since ParseManifest fills in the same zeros when the setting is absent.
  if (item.PatternWidth || item.PatternHeight || item.SkipWidth || item.SkipHeight)
    out += " pattern=" + std::to_string(item.PatternWidth) + "," + std::to_string(item.PatternHeight) + "," +
           std::to_string(item.SkipWidth) + "," + std::to_string(item.SkipHeight);
  char color[8];
  // The mask keeps the text to the six digits ParseColor accepts, which also fit the buffer.
  std::snprintf(color, sizeof color, "%06X", item.TransparentColor & 0xFFFFFF);
  if (item.Transparent)
    out += std::string(" transparent=") + color;
  else if (item.TransparentColor != 0)
    out += std::string(" opaque=") + color;
  return out;
}

std::vector<plat::TPictureCollectionItem> LoadManifest(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw plat::Exception("Cannot open manifest \"" + path + "\"");
  std::ostringstream text;
  text << file.rdbuf();
  // For a bare file name the parent is empty, and picture paths are then taken from the current
  // folder.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::vector<plat::TPictureCollectionItem> items;
  for (const ManifestLine& line : ParseManifest(text.str(), path)) {
    plat::TPictureCollectionItem item;
    item.Name = line.name;
    item.PatternWidth = line.pattern[0];
    item.PatternHeight = line.pattern[1];
    item.SkipWidth = line.pattern[2];
    item.SkipHeight = line.pattern[3];
    item.Transparent = line.transparent;
    item.TransparentColor = line.color;
    item.Picture = plat::Surface::LoadPng((folder / line.picture).string());
    items.push_back(std::move(item));
  }
  return items;
}

std::string SafeFileName(const std::string& name) {
  std::string out;
  // Works byte by byte, so a letter that takes two bytes in UTF-8 becomes two underscores. The
  // bound of 0x80 keeps the result free of letters a locale might add.
  for (unsigned char c : name)
    out += (std::isalnum(c) && c < 0x80) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  return out;
}

}  // namespace vellorin::dxg

// Settings: the database password of the catalogue programs (see Settings.h).
#include "cli/catalogue/Settings.h"

#include "cli/ReadLimited.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quill::catalogue {

namespace {

// Settles on one non-empty password or throws. databasePassword tries the environment first and
// opens the INI file only when that gives nothing. iniValue then walks the file's text line by
// line, remembering the current section, and passes the raw value of the first match to
// decodeValue. trimmed cuts blanks, tabs and carriage returns for both parsers without copying, so
// its result is valid only as long as the text it views.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value as Qt writes it: quoted with escapes, or plain up to a ';' comment.
std::string decodeValue(std::string_view raw) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // A semicolon ends the value only outside quotes: a;b gives a, while "a;b" keeps all three
    // characters.
    if (c == ';' && !quoted) break;
    // Consuming the next character here keeps an escaped quote from toggling the quoting and an
    // escaped semicolon from ending the value. A backslash in last place has no partner and is
    // kept.
    if (c == '\\' && i + 1 < raw.size()) {
      char n = raw[++i];
      switch (n) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += n; break;
      }
      continue;
    }
    out += c;
  }
  if (!quoted) {
    // Blanks around an unquoted value are not part of it.
    std::string_view t = trimmed(out);
    return std::string(t);
  }
  return out;
}

}  // namespace

// Section and key must match exactly, case included, and the first match wins over later
// duplicates.
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key) {
  std::string_view current;
  bool inGeneral = true;  // keys before the first section belong to [General]
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimmed(text.substr(pos, end - pos));
    // On the last line end equals text.size(), so pos moves one past it and the loop stops.
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      current = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      inGeneral = false;
      continue;
    }
    // Only the first equals sign splits the line, so a value may contain more of them.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view k = trimmed(line.substr(0, eq));
    std::string_view sec = inGeneral ? std::string_view("General") : current;
    if (sec == section && k == key) return decodeValue(trimmed(line.substr(eq + 1)));
  }
  return std::nullopt;
}

std::string databasePassword(const std::optional<std::filesystem::path>& iniFile) {
  if (const char* env = std::getenv("QUILLRUN_DB_PASSWORD"); env && *env) return env;
  if (!iniFile) {
    throw std::runtime_error("no database password: set QUILLRUN_DB_PASSWORD or give --ini FILE");
  }
  std::ifstream in(*iniFile, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read settings file \"" + iniFile->string() + "\"");
  // A settings file is a few lines; anything larger than this is not one.
  constexpr size_t kMaxSettingsFile = 4u << 20;
  bool tooLong = false;
  const std::string text = ReadAtMost(in, kMaxSettingsFile, tooLong);
  // Tested before parsing, so a file over the limit is refused instead of being searched in part.
  if (tooLong)
    throw std::runtime_error("settings file \"" + iniFile->string() + "\" is larger than " +
                             std::to_string(kMaxSettingsFile) + " bytes");
  auto value = iniValue(text, "database", "password");
  if (!value || value->empty()) {
    throw std::runtime_error("settings file \"" + iniFile->string() +
                             "\" has no [database] password");
  }
  return *value;
}

}  // namespace quill::catalogue

// Text between the engine (Windows-1252) and the terminal: on a UTF-8 locale the programs read
// UTF-8 and write UTF-8, converting by the engine's one code-page table (the collation's); on
// any other locale, or when asked for the raw bytes, text passes as it is.
#pragma once

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <streambuf>
#include <string>
#include <string_view>

#include "engine/tables/ETblCollation.h"

// Whether the locale of the environment encodes text as UTF-8.
inline bool TerminalIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");  // the engine's own text handling stays locale-free
  return utf8;
}

inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

inline std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, collation::ToUnicode(c));
  return out;
}

// UTF-8 to Windows-1252: a character the code page lacks becomes "?"; a byte that does not
// start a valid UTF-8 sequence passes as it is (text that was Windows-1252 already).
inline std::string Utf8ToWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = len > 0 && i + size_t(len) <= text.size();
    for (int k = 1; valid && k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + size_t(k)]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && len > 1 && cp < kMin[len]) valid = false;
    if (!valid) {
      out += char(b);
      ++i;
      continue;
    }
    const int byte = cp > 0xFFFF ? -1 : collation::FromUnicode(char16_t(cp));
    out += byte < 0 ? '?' : char(byte);
    i += size_t(len);
  }
  return out;
}

// An output buffer that writes Windows-1252 text to another buffer as UTF-8.
class TUtf8OutBuf : public std::streambuf {
 public:
  explicit TUtf8OutBuf(std::streambuf* dest) : dest_(dest) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    const std::string utf8 = Windows1252ToUtf8(std::string_view(&ch, 1));
    return dest_->sputn(utf8.data(), std::streamsize(utf8.size())) == std::streamsize(utf8.size())
               ? c
               : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::string utf8 = Windows1252ToUtf8(std::string_view(s, size_t(n)));
    return dest_->sputn(utf8.data(), std::streamsize(utf8.size())) == std::streamsize(utf8.size()) ? n : 0;
  }
  int sync() override { return dest_->pubsync(); }

 private:
  std::streambuf* dest_;
};

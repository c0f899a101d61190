// Reading outside input with a limit: a program never reads more than it can use, so a device
// such as /dev/zero or a huge file given by mistake fails with a clear message instead of
// filling the memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <istream>
#include <string>

// Reads in until its end or until more than limit bytes came; tooLong tells which (the text
// then holds limit + 1 bytes).
inline std::string ReadAtMost(std::istream& in, size_t limit, bool& tooLong) {
  std::string text;
  char buffer[1 << 16];
  tooLong = false;
  while (in) {
    const size_t want = std::min(sizeof buffer, limit + 1 - text.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > limit) {
      tooLong = true;
      break;
    }
  }
  return text;
}

// Reads up to the first line end, at most limit bytes.
inline std::string ReadFirstLineAtMost(std::istream& in, size_t limit, bool& tooLong) {
  std::string line;
  tooLong = false;
  for (char c; in.get(c) && c != '\n';) {
    if (line.size() == limit) {
      tooLong = true;
      break;
    }
    line.push_back(c);
  }
  return line;
}

// The database password of a command-line program: the first line of the password file when one
// is given (without its line ending), else the variable QUILLRUN_DB_PASSWORD, else empty. It is
// never taken from an argument, where other users of the machine could read it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cli/ReadLimited.h"

// A password line longer than this is no password: the file is refused.
constexpr size_t kMaxPasswordFileLine = 4096;

inline std::string CommandLinePassword(const std::string& passwordFile) {
  if (passwordFile.empty()) {
    const char* env = std::getenv("QUILLRUN_DB_PASSWORD");
    return env ? env : "";
  }
  std::ifstream in(passwordFile, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read password file \"" + passwordFile + "\"");
  bool tooLong = false;
  std::string line = ReadFirstLineAtMost(in, kMaxPasswordFileLine, tooLong);
  if (tooLong)
    throw std::runtime_error("Password file \"" + passwordFile + "\" has a first line longer than " +
                             std::to_string(kMaxPasswordFileLine) + " bytes");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

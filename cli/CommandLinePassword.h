// The database password of a command-line program: the first line of the password file when one
// is given (without its line ending), else the variable QUILLRUN_DB_PASSWORD, else empty. It is
// never taken from an argument, where other users of the machine could read it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

inline std::string CommandLinePassword(const std::string& passwordFile) {
  if (passwordFile.empty()) {
    const char* env = std::getenv("QUILLRUN_DB_PASSWORD");
    return env ? env : "";
  }
  std::ifstream in(passwordFile, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read password file \"" + passwordFile + "\"");
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Settings: the database password for the catalogue programs, from the program's settings file
// (quillrun.ini, [database] password) or the environment variable QUILLRUN_DB_PASSWORD, which
// wins. The password never comes from a command-line argument and is never printed.
//
// The settings file is written in Qt's INI format; only the small subset these files use is read
// here: [section] lines, key=value lines, comment lines beginning with ';' or '#', values in
// double quotes with backslash escapes (\" \\ \n \r \t), and unquoted values ending at ';'.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quill::catalogue {

// The value of key in section of INI text; nullopt when absent.
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key);

// The database password: QUILLRUN_DB_PASSWORD when set and not empty, else [database] password of
// iniFile (when given). Raises std::runtime_error when neither yields a non-empty password or the
// file cannot be read; the message never holds the password.
std::string databasePassword(const std::optional<std::filesystem::path>& iniFile);

}  // namespace quill::catalogue

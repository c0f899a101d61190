// quillrun-sql: a SQL shell over one database location.
//
//   quillrun-sql [--password-file F] [-c TEXT]... DATABASE [SCRIPT]
//
// DATABASE is a folder of table files, a container file (created empty when missing) or
// ":memory:", a database that lasts for the run and leaves nothing behind. Statements come from the -c options (several allowed, run in order), then from
// SCRIPT; with neither they come from standard input, which on a terminal is an interactive session
// with line editing and history. A query prints a header line of column names and one line per
// row (cli/sql/SqlOutput.h); other statements print nothing. Dot-commands: .tables,
// .schema TABLE, .filter TABLE TEXT (cli/sql/SqlShell.h).
//
// The password of an encrypted container comes from QUILLRUN_DB_PASSWORD or from the first line of
// the password file, never from an argument.
//
// Exit status: 0 success; 1 failure: the first error's text is written to standard error and
// nothing after it runs (an interactive session reports each error and goes on, and ends with
// 1 when any statement failed); 2 usage error.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLinePassword.h"
#include "cli/sql/LineEditor.h"
#include "cli/sql/SqlShell.h"
#include "engine/storage/ETblCipher.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage(const std::string& problem) {
  std::cerr << "quillrun-sql: " << problem << "\n"
            << "usage: quillrun-sql [--password-file F] [-c TEXT]... DATABASE [SCRIPT]\n"
               "DATABASE is a folder, a container file or :memory:. The password is taken from\n"
               "QUILLRUN_DB_PASSWORD or from the password file.\n";
  return kExitUsage;
}

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("Cannot read script \"" + path + "\"");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The interactive session: each error is reported and the session goes on.
int Interactive(sqlshell::TSqlShell& shell) {
  std::vector<std::string> history;
  std::string line;
  bool failed = false;
  while (sqlshell::ReadTerminalLine(STDIN_FILENO, STDOUT_FILENO, shell.Pending() ? "...> " : "sql> ", history,
                                    line)) {
    try {
      shell.FeedLine(line);
    } catch (const std::exception& e) {
      shell.Discard();
      failed = true;
      std::cout.flush();
      std::cerr << e.what() << std::endl;
    }
  }
  try {
    shell.Finish();
  } catch (const std::exception& e) {
    failed = true;
    std::cerr << e.what() << std::endl;
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::string passwordFile;
  std::vector<std::string> commands;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--password-file" || a == "-c") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      (a == "-c" ? commands.emplace_back() : passwordFile) = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2)
    return Usage(positional.empty() ? "no DATABASE given" : "too many arguments");

  std::string password;
  try {
    password = CommandLinePassword(passwordFile);
    sqlshell::TSqlShell shell(positional[0], password, std::cout);
    SecureWipe(password);
    shell.Open();
    int rc = kExitOk;
    if (!commands.empty() || positional.size() == 2) {
      for (const std::string& text : commands) shell.RunText(text);
      if (positional.size() == 2) shell.RunText(ReadScript(positional[1]));
    } else if (isatty(STDIN_FILENO)) {
      rc = Interactive(shell);
    } else {
      std::string line;
      while (std::getline(std::cin, line)) shell.FeedLine(line);
      shell.Finish();
    }
    std::cout.flush();
    return rc;
  } catch (const std::exception& e) {
    SecureWipe(password);
    std::cout.flush();
    std::cerr << e.what() << "\n";
    return kExitFailure;
  }
}

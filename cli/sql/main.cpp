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
#include "cli/TerminalText.h"
#include "cli/sql/LineEditor.h"
#include "cli/sql/SqlShell.h"
#include "engine/storage/ETblCipher.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: quillrun-sql [--password-file F] [--raw] [-c TEXT]... DATABASE [SCRIPT]\n"
    "DATABASE is a folder, a container file or :memory:. The password is taken from\n"
    "QUILLRUN_DB_PASSWORD or from the password file. Text is read and written in the\n"
    "terminal's encoding (UTF-8 or Windows-1252); --raw passes the stored bytes as they are.\n";

int Usage(const std::string& problem) {
  std::cerr << "quillrun-sql: " << problem << "\n" << kUsage;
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

// The terminal's encoding: text typed or given is converted to the engine's, and messages
// back (set in main).
bool g_utf8 = false;
std::string FromTerminal(const std::string& text) { return g_utf8 ? Utf8ToWindows1252(text) : text; }
std::string ToTerminal(const std::string& text) { return g_utf8 ? Windows1252ToUtf8(text) : text; }

// The interactive session: each error is reported and the session goes on.
int Interactive(sqlshell::TSqlShell& shell) {
  std::vector<std::string> history;
  std::string line;
  bool failed = false;
  while (sqlshell::ReadTerminalLine(STDIN_FILENO, STDOUT_FILENO, shell.Pending() ? "...> " : "sql> ", history,
                                    line)) {
    try {
      shell.FeedLine(FromTerminal(line));
    } catch (const std::exception& e) {
      shell.Discard();
      failed = true;
      std::cout.flush();
      std::cerr << ToTerminal(e.what()) << std::endl;
    }
  }
  try {
    shell.Finish();
  } catch (const std::exception& e) {
    failed = true;
    std::cerr << ToTerminal(e.what()) << std::endl;
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::string passwordFile;
  std::vector<std::string> commands;
  std::vector<std::string> positional;
  bool raw = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (a == "--raw") {
      raw = true;
    } else if (a == "--password-file" || a == "-c") {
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

  g_utf8 = !raw && TerminalIsUtf8();
  TUtf8OutBuf utf8Out(std::cout.rdbuf());
  std::ostream terminal(g_utf8 ? static_cast<std::streambuf*>(&utf8Out) : std::cout.rdbuf());
  std::string password;
  try {
    password = CommandLinePassword(passwordFile);
    sqlshell::TSqlShell shell(positional[0], password, terminal);
    SecureWipe(password);
    shell.Open();
    int rc = kExitOk;
    if (!commands.empty() || positional.size() == 2) {
      for (const std::string& text : commands) shell.RunText(FromTerminal(text));
      if (positional.size() == 2) shell.RunText(FromTerminal(ReadScript(positional[1])));
    } else if (isatty(STDIN_FILENO)) {
      rc = Interactive(shell);
    } else {
      std::string line;
      while (std::getline(std::cin, line)) shell.FeedLine(FromTerminal(line));
      shell.Finish();
    }
    terminal.flush();
    return rc;
  } catch (const std::exception& e) {
    SecureWipe(password);
    terminal.flush();
    std::cerr << ToTerminal(e.what()) << "\n";
    return kExitFailure;
  }
}

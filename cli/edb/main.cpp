// quillrun-edb: inspects and edits container files from the command line.
//
//   quillrun-edb [--password-file F] info  FILE        header fields and counters
//   quillrun-edb [--password-file F] ls    FILE        every entry: path, size, times, attributes
//   quillrun-edb [--password-file F] cat   FILE PATH   the file's bytes to stdout
//   quillrun-edb [--password-file F] put   FILE PATH   stdin into the file (creates the container,
//                [--page-size N] [--extent N]                  4096-byte pages in extents of 8 unless told)
//   quillrun-edb [--password-file F] rm    FILE PATH   deletes the file
//   quillrun-edb [--password-file F] check FILE        reads every page, checks ownership
//
// The password comes from QUILLRUN_DB_PASSWORD or from the first line of the password file,
// never from an argument. Exit status: 0 success, 1 failure (the engine's message on stderr),
// 2 usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLinePassword.h"
#include "cli/ReadLimited.h"
#include "engine/ETblExcept.h"
#include "engine/platform/PlatformClock.h"
#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESFSEngine.h"
#include "engine/storage/ESFSHugeFile.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/storage/ETblCipher.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: quillrun-edb [--password-file F] info|ls|check FILE\n"
    "       quillrun-edb [--password-file F] cat|rm FILE PATH\n"
    "       quillrun-edb [--password-file F] [--page-size N] [--extent N] put FILE PATH\n"
    "The password is taken from QUILLRUN_DB_PASSWORD or from the password file.\n";

int Usage() {
  std::cerr << kUsage;
  return kExitUsage;
}

// The commands throw this for their own errors. It derives from std::runtime_error, so the one
// handler in main prints its text to stderr and returns 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Zero or a negative time prints as "-". Other times are shown in the local time zone, so the same
// container can list different hours on two machines.
std::string FormatTime(int64_t fileTime) {
  if (fileTime <= 0) return "-";
  const time_t t = static_cast<time_t>(platform::FileTimeToUnixSeconds(fileTime));
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Share mode "deny none" leaves other openers unrestricted while info, ls, cat or check reads.
std::unique_ptr<TESingleFileSystem> OpenForReading(const std::string& file, const std::string& password) {
  return std::make_unique<TESingleFileSystem>(file, -1, 8, 4096, password, false,
                                              kESFSModeRead | kESFSShareDenyNone);
}

// Both are set by main while it parses the options and read only where OpenForWriting creates a
// container; an existing container is opened without them.
int32_t g_pageSize = 4096;
int32_t g_extent = 8;

// Put passes create as true and Remove passes false, so rm on a mistyped file name does not take
// the branch that makes a new container.
std::unique_ptr<TESingleFileSystem> OpenForWriting(const std::string& file, const std::string& password,
                                                   bool create) {
  if (create && !platform::FileExists(file))
    return std::make_unique<TESingleFileSystem>(file, -1, g_extent, g_pageSize, password, false, kESFSModeCreate);
  auto fs = std::make_unique<TESingleFileSystem>(file, -1, 8, 4096, password, false,
                                                 kESFSModeReadWrite | kESFSShareDenyWrite);
  // The engine can hand back a container opened read-only although writing was asked for; stopping
  // here keeps Put and Remove from starting a change on it.
  if (fs->ReadOnly()) throw Failure("Container " + file + " opens only for reading");
  return fs;
}

int Info(const std::string& file, const std::string& password) {
  auto fs = OpenForReading(file, password);
  const TESFSHeader& h = fs->PageFile().Header();
  float version = 0;
  // The bytes of the Version field are read as the bit pattern of a float. For instance the bits
  // 0x40400000 print as 3.0. memcpy does this without breaking the aliasing rules, which a pointer
  // cast would.
  std::memcpy(&version, &h.Version, sizeof version);
  int files = 0, folders = 0, deleted = 0;
  for (int32_t i = 0; i < fs->Directory().ItemCount(); ++i) {
    const TDIRItem& item = fs->Directory().ReadItem(i);
    // Deleted is tested first, so a deleted folder counts as a deleted entry and not as a folder
    // as well. The three counts therefore add up to the directory's ItemCount.
    if (item.Deleted)
      ++deleted;
    else if (item.IsDirectory)
      ++folders;
    else
      ++files;
  }
  std::printf("Version            %.1f\n", double(version));
  std::printf("PageSize           %d\n", h.PageSize);
  std::printf("ExtentPageCount    %d\n", h.ExtentPageCount);
  std::printf("FirstExtentPageNo  %d\n", h.FirstExtentPageNo);
  std::printf("GAMPageCount       %d\n", h.GAMPageCount);
  std::printf("PFSPageCount       %d\n", h.PFSPageCount);
  std::printf("DIRPageCount       %d\n", h.DIRPageCount);
  std::printf("FirstDIRPageNo     %d\n", h.FirstDIRPageNo);
  std::printf("DIRItemCount       %d\n", h.DIRItemCount);
  std::printf("PageCount          %d\n", h.PageCount);
  std::printf("Encrypted          %d\n", int(h.Encrypted));
  std::printf("Files              %d\n", files);
  std::printf("Folders            %d\n", folders);
  std::printf("DeletedEntries     %d\n", deleted);
  std::printf("FreeExtents        %d\n", fs->FreeSpace().FreeExtentCount());
  std::printf("MixedExtents       %d\n", fs->FreeSpace().MixedExtentCount());
  std::printf("StreamBytes        %lld\n", static_cast<long long>(fs->PageFile().StreamSize()));
  std::printf("ReadOnly           %d\n", fs->ReadOnly() ? 1 : 0);
  std::printf("Parts              %d\n", fs->PageFile().Stream().PartCount());
  std::printf("PartChainBroken    %d\n", fs->PageFile().Stream().ChainBroken() ? 1 : 0);
  return kExitOk;
}

int List(const std::string& file, const std::string& password) {
  auto fs = OpenForReading(file, password);
  for (int32_t i = 0; i < fs->Directory().ItemCount(); ++i) {
    const TDIRItem& item = fs->Directory().ReadItem(i);
    if (item.Deleted) continue;
    // Six tab-separated columns per entry: path, size, creation, last write, last access, and "D"
    // for a folder. ESFSItemPath takes the directory index, so i must remain the raw index and not
    // a count of the live entries.
    std::printf("%s\t%lld\t%s\t%s\t%s\t%s\n", ESFSItemPath(*fs, i).c_str(), static_cast<long long>(item.Size),
                FormatTime(item.CreationTime).c_str(), FormatTime(item.LastWriteTime).c_str(),
                FormatTime(item.LastAccessTime).c_str(), item.IsDirectory ? "D" : "-");
  }
  return kExitOk;
}

int Cat(const std::string& file, const std::string& path, const std::string& password) {
  auto fs = OpenForReading(file, password);
  const int32_t h = fs->FileOpen(path, kESFSModeRead);
  if (h < 0) throw Failure("File '" + path + "' not found in " + file);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int32_t n = fs->FileRead(h, buffer.data(), int32_t(buffer.size()));
    // The error is tested before the count, because a failed read that returned 0 or less would
    // otherwise pass for the end of the file and leave cut output with exit status 0.
    if (fs->LastError() != 0)
      throw Failure("Reading '" + path + "' failed with code " + std::to_string(fs->LastError()));
    if (n <= 0) break;
    if (std::fwrite(buffer.data(), 1, size_t(n), stdout) != size_t(n)) throw Failure("Cannot write to stdout");
  }
  fs->FileClose(h);
  // fwrite may only have filled the stdio buffer, so a full disk or closed pipe can first show up
  // in this flush, and the exit status has to depend on it.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

int Put(const std::string& file, const std::string& path, const std::string& password) {
  // Refused before anything changes: a name the container would cut or resolve.
  if (!ESFSValidNewPath(path))
    throw Failure("Invalid name '" + path + "': each part between separators must be 1 to " +
                  std::to_string(kMaxItemNameLength) + " characters and not \".\" or \"..\"");
  // A file in a container holds at most INT32_MAX bytes: no more is read.
  bool tooLong = false;
  // All input is read before the container is opened, so input that is too long neither creates
  // nor alters one. The limit also keeps the casts of content.size() to int32_t below from
  // overflowing.
  const std::string content = ReadAtMost(std::cin, size_t(INT32_MAX), tooLong);
  if (tooLong) throw Failure("Input is larger than a file in a container can hold (" + std::to_string(INT32_MAX) + " bytes)");
  auto fs = OpenForWriting(file, password, true);
  const size_t sep = path.find_last_of("\\/");
  // Missing parent folders are created first. "a\b\c.txt" asks for "a\b"; "c.txt" has no separator
  // and "\c.txt" has it at position 0, so neither asks for any folder.
  if (sep != std::string::npos && sep > 0) fs->ForceDirectories(path.substr(0, sep));
  const int32_t h = fs->FileOpen(path, kESFSModeCreate);
  if (h < 0) throw Failure("Cannot create '" + path + "' (code " + std::to_string(h) + ")");
  // Empty input skips the write: n is 0, equals the content size, and the newly created empty file
  // counts as success.
  const int32_t n = content.empty() ? 0 : fs->FileWrite(h, content.data(), int32_t(content.size()));
  // Fetched before FileClose, so that the code in the message belongs to the write and not to the
  // close.
  const int32_t code = fs->LastError();
  fs->FileClose(h);
  if (n != int32_t(content.size()))
    throw Failure("Writing '" + path + "' failed with code " + std::to_string(code));
  // An exception from Flush reaches main, so status 0 is returned only once Flush has come back
  // normally.
  fs->Flush();
  return kExitOk;
}

int Remove(const std::string& file, const std::string& path, const std::string& password) {
  auto fs = OpenForWriting(file, password, false);
  if (!fs->FileDelete(path)) throw Failure("Cannot delete '" + path + "': not found or open");
  fs->Flush();
  return kExitOk;
}

int Check(const std::string& file, const std::string& password) {
  auto fs = OpenForReading(file, password);
  // Findings are a result and not an exception: they go to stdout, one per line and then their
  // number, and the exit status is 1.
  const TESFSCheckReport report = CheckContainer(*fs);
  if (report.Sound()) {
    std::printf("%s: sound\n", file.c_str());
    return kExitOk;
  }
  for (const std::string& p : report.Problems) std::printf("%s\n", p.c_str());
  std::printf("%s: %zu problem(s)\n", file.c_str(), report.Problems.size());
  return kExitFailure;
}

}  // namespace

// Options may stand before, between or after the positional arguments, which are gathered in order
// as command, container and path. A repeated option keeps its last value.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string passwordFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (a == "--password-file") {
      if (i + 1 >= argc) return Usage();
      passwordFile = argv[++i];
    } else if (a == "--page-size" || a == "--extent") {
      if (i + 1 >= argc) return Usage();
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      // Accepts 1 to 1048576. "12x" leaves end at the "x", an empty value parses as 0, and a
      // number too big for long comes back as LONG_MAX, so all three are refused. The range also
      // makes the int32_t cast lossless.
      if (end == nullptr || *end != 0 || v <= 0 || v > (1 << 20)) return Usage();
      (a == "--page-size" ? g_pageSize : g_extent) = int32_t(v);
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      args.push_back(a);
    }
  }
  // Must come before args[0] and args[1] are used below.
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  const bool needsPath = command == "cat" || command == "put" || command == "rm";
  const bool plain = command == "info" || command == "ls" || command == "check";
  if ((!needsPath && !plain) || args.size() != (needsPath ? 3u : 2u)) return Usage();

  // Declared outside the try block so that the handler can wipe it too.
  std::string password;
  try {
    password = CommandLinePassword(passwordFile);
    const std::string& file = args[1];
    // A pipe or device in place of the container would block or read garbage.
    if (platform::FileExists(file) && !platform::RegularFileExists(file))
      throw Failure("'" + file + "' is not a regular file");
    // The command name was checked above, so exactly one of the following tests matches and
    // replaces this value. A new command has to be added both there and here.
    int rc = kExitFailure;
    if (command == "info") rc = Info(file, password);
    if (command == "ls") rc = List(file, password);
    if (command == "check") rc = Check(file, password);
    if (command == "cat") rc = Cat(file, args[2], password);
    if (command == "put") rc = Put(file, args[2], password);
    if (command == "rm") rc = Remove(file, args[2], password);
    // The command functions hold the password by reference and have returned by now, with their
    // container objects destroyed, so the string can be cleared.
    SecureWipe(password);
    return rc;
  } catch (const std::exception& e) {
    SecureWipe(password);
    // Pushes out what ls or cat has already printed, so that it comes before the error text when
    // both streams go to the same place.
    std::fflush(stdout);
    std::cerr << e.what() << "\n";
    return kExitFailure;
  }
}

/*
 * Copies a container file by file through the ordinary open, read and write calls of two file
 * systems, so the destination lays out its own pages and maps. One pass over the source directory
 * creates the folders and collects the file paths; a second pass streams each file across in
 * blocks. The copy counts as complete only when the final flush leaves no error code.
 */
#include "engine/storage/ESFSCopy.h"

#include <memory>
#include <vector>

#include "engine/platform/ETblExcept.h"
#include "engine/storage/ESFSCheck.h"
#include "engine/storage/ESingleFileSystem.h"

namespace {

// A failure inside the loop is kept as text and thrown after it, so that both handles are closed
// first.
void CopyFile(TESingleFileSystem& from, TESingleFileSystem& to, const std::string& path) {
  const int32_t in = from.FileOpen(path, kESFSModeRead);
  if (in < 0) throw EEngineError("ESFSCopyContainer - cannot open '" + path + "' for reading");
  const int32_t out = to.FileOpen(path, kESFSModeCreate);
  if (out < 0) {
    from.FileClose(in);
    throw EEngineError("ESFSCopyContainer - cannot create '" + path + "'");
  }
  std::vector<char> buffer(1 << 16);
  std::string failure;
  for (;;) {
    const int32_t n = from.FileRead(in, buffer.data(), int32_t(buffer.size()));
    // The error code is looked at before n, because a read that returns nothing could otherwise
    // pass for the end of the file and leave a short copy unnoticed.
    if (from.LastError() != 0) {
      failure = "reading '" + path + "' failed with code " + std::to_string(from.LastError());
      break;
    }
    if (n <= 0) break;
    if (to.FileWrite(out, buffer.data(), n) != n) {
      failure = "writing '" + path + "' failed with code " + std::to_string(to.LastError());
      break;
    }
  }
  from.FileClose(in);
  to.FileClose(out);
  if (!failure.empty()) throw EEngineError("ESFSCopyContainer - " + failure);
}

}  // namespace

void ESFSCopyContainer(const std::string& source, const std::string& sourcePassword,
                       const std::string& destination, const std::string& destinationPassword) {
  auto from = std::make_unique<TESingleFileSystem>(source, -1, 8, 4096, sourcePassword, false,
                                                   kESFSModeRead | kESFSShareDenyWrite);
  const TESFSHeader& header = from->PageFile().Header();
  auto to = std::make_unique<TESingleFileSystem>(destination, -1, header.ExtentPageCount, header.PageSize,
                                                 destinationPassword, false, kESFSModeCreate);
  // Folders first, in directory order, so that every file finds its folder.
  std::vector<std::string> files;
  for (int32_t i = 0; i < from->Directory().ItemCount(); ++i) {
    const TDIRItem& item = from->Directory().ReadItem(i);
    if (item.Deleted) continue;
    const std::string path = ESFSItemPath(*from, i);
    if (item.IsDirectory) {
      if (!to->ForceDirectories(path)) throw EEngineError("ESFSCopyContainer - cannot create folder '" + path + "'");
    } else {
      files.push_back(path);
    }
  }
  for (const std::string& path : files) CopyFile(*from, *to, path);
  to->Flush();
  if (to->LastError() != 0)
    throw EEngineError("ESFSCopyContainer - flushing the copy failed with code " + std::to_string(to->LastError()));
}

// Fuzz target for the catalogue text format. Byte 0 chooses the reader (the four entry
// collections, links, options, updates); the rest is the file's text. Attachment paths resolve
// against the shipped data folder. Any text must give records and problems, never a crash or a
// hang; and a text read without problems must give records the tables can hold: text that
// exists in Windows-1252 and fits the field sizes, dates that the calendar knows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/catalogue/CatalogueText.h"

using namespace quill::catalogue;

namespace {

void Fits(const std::string& utf8, int size, const char* what) {
  const auto converted = utf8ToWindows1252(utf8);
  if (!converted || int(converted->size()) > size) {
    std::fprintf(stderr, "%s accepted although it does not fit: '%s'\n", what, utf8.c_str());
    abort();
  }
}

void Sound(const Date& d, const char* what) {
  const auto again = parseDate(d.text());
  if (!again || !(*again == d)) {
    std::fprintf(stderr, "%s accepted although it is no date: %s\n", what, d.text().c_str());
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  static const std::filesystem::path folder = QUILL_SOURCE_DIR "/data";
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<Problem> problems;
  const int which = data[0] % 7;
  if (which < 4) {
    const auto c = Collection(which + 1);
    const auto entries = parseEntries(c, collectionFile(c), text, folder, problems);
    if (!problems.empty()) return 0;
    for (const Entry& e : entries) {
      Fits(e.titel, kTitleSize, "Titel");
      Fits(e.devel, kDevelSize, "Devel");
      Fits(e.devurl, kUrlSize, "Devurl");
      Fits(e.seite, kSeiteSize, "seite");
      Fits(e.system, kSystemSize, "System");
      Fits(e.art, kArtSize, "art");
      Sound(e.adate, "ADate");
      if (e.udate) Sound(*e.udate, "UDate");
      if (e.edate) Sound(*e.edate, "EDate");
      if (e.picture) Fits(e.picture->name, kFileNameSize, "Picture");
      for (const Attachment& a : e.files) Fits(a.name, kFileNameSize, "File");
      for (const std::string& url : e.gamelinks) Fits(url, kUrlSize, "Gamelink");
    }
  } else if (which == 4) {
    const auto links = parseLinks("urlman.txt", text, folder, problems);
    if (!problems.empty()) return 0;
    for (const Link& l : links) {
      Fits(l.titel, kTitleSize, "Titel");
      Fits(l.url, kUrlSize, "url");
      Fits(l.art, kArtSize, "art");
      Fits(l.email, kEmailSize, "email");
      Sound(l.date, "date");
    }
  } else if (which == 5) {
    const auto rows = parseOptions("options.txt", text, problems);
    if (!problems.empty()) return 0;
    for (const OptionRow& o : rows) Fits(o.fontname, kFontNameSize, "fontname");
  } else {
    const auto rows = parseUpdates("update.txt", text, problems);
    if (!problems.empty()) return 0;
    for (const UpdateRow& u : rows) {
      Fits(u.issue, kIssueSize, "Issue");
      Fits(u.ok, kUpdateOkSize, "OK");
    }
  }
  return 0;
}

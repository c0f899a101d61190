/*
 * Derives three yes/no facts from an entry's detail rows and stores them as text in the entry's
 * record. The reading half only scans and the writing half only compares and sets; TEntryFlags
 * carries the result between them, so the caller must pair both with the same entry.
 */
#include "app/editing/EntryFlags.h"

#include "app/catalogue/Schema.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace f = schema::field;

namespace {

bool HasId(const TDataSet& t, std::int64_t id) {
  const TField* i = t.FindField(f::kID);
  return i && !i->IsNull() && i->AsLargeInt() == id;
}

bool NotEmpty(const TDataSet& t, const char* field) {
  const TField* v = t.FindField(field);
  return v && !v->IsNull() && !v->AsString().empty();
}

}  // namespace

TEntryFlags ReadEntryFlags(TZovuDevir& pictures, TZovuDevir& files, std::int64_t id) {
  TEntryFlags flags;
  if (pictures.Active()) {
    pictures.CheckBrowseMode();
    for (pictures.First(); !pictures.Eof(); pictures.Next()) {
      if (!HasId(pictures, id)) continue;
      // A later row with an empty note cannot clear the flag. The scan runs to the end because a
      // picture found early says nothing about the note.
      flags.note = flags.note || NotEmpty(pictures, f::kNote);
      if (!flags.picture) {
        const auto* graphic = dynamic_cast<const TBlobField*>(pictures.FindField(f::kGraphic));
        flags.picture = NotEmpty(pictures, f::kGraphicname) || (graphic && graphic->BlobSize() > 0);
      }
    }
  }
  if (files.Active()) {
    files.CheckBrowseMode();
    for (files.First(); !files.Eof() && !flags.files; files.Next())
      flags.files = HasId(files, id) && NotEmpty(files, f::kFilename);
  }
  return flags;
}

bool WriteEntryFlags(TZovuDevir& entry, const TEntryFlags& flags) {
  bool changed = false;
  const std::pair<const char*, bool> values[] = {
      {f::kNoteflag, flags.note}, {f::kGraphicflag, flags.picture}, {f::kFileflag, flags.files}};
  for (const auto& [name, yes] : values) {
    TField* field = entry.FieldByName(name);
    const char* text = yes ? schema::kYes : schema::kNo;
    // Matching text is skipped, so a record whose three flags already agree never enters edit mode
    // here.
    if (field->AsString() == text) continue;
    if (entry.State() != dsEdit && entry.State() != dsInsert) entry.Edit();
    field->SetAsString(text);
    changed = true;
  }
  return changed;
}

}  // namespace quill

// Hands the entry editors to the main window: its OpenEditor hook (double click and Enter in the
// browse grids, the "Edit" button and pop-up entry) and the search tab's hook (the search
// results) open the editor of the collection on the entry, with the catalogue's tables and the
// application-wide values; each editor's session ends with one commit of the catalogue.
#pragma once

class TForm1;

namespace quill {

class TCatalogue;
struct TEditorContext;
struct TEditorTables;
struct TQuillSettings;

// The tables of an entry collection (1, 2, 6, 9) in the catalogue.
TEditorTables EditorTablesOf(TCatalogue& catalogue, int activeCollection);
// The values an editor reads, the catalogue's commit and the copy into its own base.
TEditorContext EditorContextOf(TCatalogue& catalogue, const TQuillSettings& settings);

// Sets form.OpenEditor and the search tab's OpenEditor. On the links tab it opens the link
// editor; a collection without an editor shows " Not available yet".
void InstallEntryEditors(TForm1& form);

}  // namespace quill

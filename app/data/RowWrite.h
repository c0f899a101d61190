// Writing one started row (after Edit, Insert or Append): the fields are set and the row posted,
// or, when either throws, the row is dropped before the exception goes on, so that the table is
// never left in edit or insert state with half a row that a later post would store.
#pragma once

#include "engine/ZovuDevir.h"

namespace quill {

template <class F>
void WriteRow(TZovuDevir& table, F&& fill) {
  try {
    fill();
    table.Post();
  } catch (...) {
    if (table.State() == dsEdit || table.State() == dsInsert) table.Cancel();
    throw;
  }
}

}  // namespace quill

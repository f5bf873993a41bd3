// The cursor the document model asks for while it works: the busy cursor
// around long operations, the arrow after them, and the cursors of its rulers
// and handles (cursor resource numbers), set through the application
// services' cursor (app/services/CursorManager.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/CursorManager.h"

// The cursor ids the document model asks for.
constexpr int16_t kArrowCursor = -1;
constexpr int16_t kBusyCursor = 4;

// A cursor id: kBusyCursor, kArrowCursor or a cursor resource number.
inline void set_document_cursor(int16_t id) {
  SetCursorById(id, false, nullptr);
}

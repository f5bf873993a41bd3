// What the document model asks of its windows (DocumentWindowServices,
// app/document/seams/WindowSeams.h), answered by the views: the place of a
// document's window, a new document's window, the invisible window of a
// canvas's flattened copy, and the name a window shows.
//
// A canvas's `document_window` is its platform window (the File commands
// set it when they open the window and clear it when it closes), so every
// call here first checks that the window is still open.
//
// Window bounds here are content bounds, {top, left, bottom, right} in
// global pixels, clamped to 16 bits: the same rectangle the window opener
// takes back from a recent entry's frame (app/fileio/DocumentWindows.h), so
// that a window reopened from its entry stands where it stood.
//
// Main thread only.
#pragma once

#include "app/document/seams/WindowSeams.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

// False when the window is not open.
bool GetDocumentWindowBounds(DocumentWindow* window, QDRect* out);
// Moves and sizes the window, then lays its view tree out again (the edit
// area, its view and the scroll bars follow the new size).
void SetDocumentWindowBounds(DocumentWindow* window, const QDRect& bounds);
// The rectangle moved back onto the desktop when no part of it is on it.
QDRect FitDocumentRectToDesktop(const QDRect& r);
// A document made without a window (New from Clipboard) shown in a window
// of its own and made current.
bool OpenNewDocumentWindow(canvas* document);
// The flattened copy's window: invisible, at the copy's size, with an edit
// area of its own; it is no document window (not listed, never asked to
// save). Closing it, or releasing the copy, disposes of it.
bool OpenCopyWindow(canvas* copy);
void CloseCopyWindow(canvas* copy);
// The name part of the window's title: the sketchbook page's name, else the
// file name.
TVXStringUTF8 DocumentWindowName(canvas* document);

// The document's window (when it is open) shows whether the document has
// unsaved changes: the document's changed mark and each new window follow it.
void show_document_modified(canvas* document, bool changed);
void show_opened_document_modified(canvas* document, bw::platform::WindowRef window);
// A new title the document's model gives its window (a movie's frame
// changed, for one), shown on the open window.
void show_document_title(canvas* document, const TVXStringUTF8& title);

// Tests: every copy window disposed of.
void reset_copy_windows_for_tests();

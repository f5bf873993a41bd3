// The Sketch Pad's surface to the rest of the application: start-up and
// shutdown, opening a book by path or from the recent list, making a new
// book, saving it under another name, and the page commands (new, import,
// export, duplicate, remove, next and previous page). Every operation works
// on the application's book (Sketchbook::GetInstance) and leaves its current
// page stored; what the store could not do is shown once at the end of the
// command (show_sketchbook_warnings).
//
// The menus and the shell reach these through named entry points bound by
// install_sketchpad_services (wiring.cpp).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/databinding/DataSource.h"

class canvas;

namespace Quarn::Brushwerk::Scriblo {

class Sketchbook;

// The start-up modes of "Dialog-Prefs-AtLaunch" the Sketch Pad knows.
inline constexpr int16_t kAtLaunchNewBook = 0;
inline constexpr int16_t kAtLaunchNewPage = 2;
inline constexpr int16_t kAtLaunchOpenedFile = 3;

bool InitSketchPad(int16_t mode);
void SaveCurrentSketchPage(bool notify);
void OpenSketchPad(const std::wstring& path);
bool OpenMostRecentBook();
// The open-book dialog, then OpenSketchPad of the chosen file; false when
// nothing was chosen.
bool ChooseAndOpenBook();
bool NewSketchbook();
bool NewPage(bool after, bool skipDialog);
// Null or empty: the user chooses the file.
void AddPageForDocument(const std::string* path);
void ExportCurrentPage();
void DuplicatePage(canvas* picture);
void RemoveCurrentPage(bool ask);
void GoToAdjacentPage(bool forward);
bool HasMoreThanOnePage();
bool SaveBookAs(const std::wstring& path);
// Every page of the book in page order as one PDF file at `path`, a page
// each at the page's size and resolution; false (the file as it was) when
// a page cannot be read or the file cannot be written.
bool VisitAllPages(const std::wstring& path);
// The book Save As dialog (types 'SKTP' and 'ppdf'), then SaveBookAs or
// VisitAllPages.
bool SaveBookAsWithDialog();
void ShutdownSketchPad();
void FlushPendingDocuments();
bool SwitchToCurrentPage();

// "<book name><extension>".
std::wstring BookFileName();
// A path that names an existing file whose extension is the book's.
bool IsSketchbookFile(const std::wstring& path);
// The path with the book extension once at its end.
std::wstring NormaliseBookPath(const std::wstring& path);
// "Sketchbook Strings|Default_Sketchbook_Format" with "{0}" the run's
// number (1 first); `advance` moves the number on after use.
std::wstring DefaultSketchbookName(bool advance);
// The user's Documents folder, ending with "/" (created when missing).
std::wstring DefaultSaveLocation();

// "Sketchbook-MRU-URL": the book to open at the next start.
DataBinding::DataSource<std::wstring>& MostRecentBookPreference();

// Shows what the book's store could not do, each message once.
void show_sketchbook_warnings(Sketchbook& book);

// Forgets the run's state (tests and the shutdown sequence).
void reset_sketch_pad_commands();

}  // namespace Quarn::Brushwerk::Scriblo

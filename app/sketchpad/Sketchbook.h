// The open Sketch Pad book as the application sees it: one application-wide
// object that knows the book file, its page list and its current page, and
// keeps exactly one page open as a document in a window. Navigation is two
// steps: store the page being left, then load (or create) the page entered.
//
// The application's book is built on first use (GetInstance, which opens the
// most recent book) and destroyed by the shutdown sequence
// (DestroySketchbook), never by a static destructor: SQLite, the windows and
// the data-source collection are gone by then. Temporary books made with a
// path (new book, open, save as) only create or read their file; the
// application's book then takes their state (CopyFromBook).
//
// Re-entrancy: every change of the page list tells the list binding, which
// stores the book; storing refreshes a preview, which tells the list again.
// The in-save guard ends that loop after one store.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sketchpad/SketchbookStore.h"

class canvas;

namespace Quarn::Brushwerk::Scriblo {

class SketchbookNavigationResponder;

class Sketchbook : public SketchbookSQLiteIO {
 public:
  // The application's book (published data sources); not yet opened.
  Sketchbook();
  // A temporary book: opens (creating) the book at `path` with the default
  // parameters; the open's exception reaches the caller.
  explicit Sketchbook(const std::wstring& path);
  ~Sketchbook() override;

  // The application's book, built and opened on first use.
  static Sketchbook& GetInstance();
  static Sketchbook* ExistingInstance();
  // The shutdown sequence's end of the book (and tests').
  static void DestroyInstance();

  // Parameters and page order, then the current page.
  bool SaveCurrentPage(bool notify);
  bool SwitchToPage(const TVXStringUTF8& pageId);
  // The page's document: read, or (only when nothing is stored under the
  // id) a new blank page of the book's size stored at once. Null when the
  // page can be neither read nor made; a stored page that cannot be read is
  // never replaced.
  canvas* LoadOrCreatePage(const TVXStringUTF8& pageId, bool* windowNeeded);
  // The page document shown; the one shown before is stored and its window
  // closed. False (nothing changed) when the page shown could not be stored.
  bool SetCurrentPicture(canvas* picture);
  canvas* CurrentPicture() const { return current_picture_; }
  void OpenPageWindow(canvas* picture);
  // The page document's window title (its page name) made again.
  void RetitlePageWindow();
  void AddDocumentAsPage(canvas* picture);
  // A document file (or, for an empty path, one the user chooses) as a new
  // page; queued while the book has no page.
  void AddPageForDocument(const std::string* path);
  void FlushPendingDocuments();
  bool HasMoreThanOnePage() const { return PageCount() > 1; }
  void CopyFromBook(Sketchbook& other);

  // "Sketchbook Strings|Default_Pagename_Format" with the book name for
  // "{0}" and the page's 1-based position for "{1}" (left when the id is not
  // in the list).
  static std::wstring PageTitle(const SketchbookSQLiteIO& book, const TVXStringUTF8& pageId);
  std::wstring GetName(const std::wstring& key) override;
  using SketchbookSQLiteIO::GetName;

  // The default parameters of new books: 3/4 of the display that holds the
  // current document window (the main one without), at its resolution.
  static SketchbookParams DefaultBookParams();

  void SetNavigationResponder(std::unique_ptr<SketchbookNavigationResponder> responder);
  SketchbookNavigationResponder* NavigationResponder() const { return responder_.get(); }
  bool InSave() const { return in_save_; }
  // A page document's window is closing (the user closed it): it is stored
  // and forgotten.
  void PageWindowClosing(canvas* document);

 private:
  class SketchbookListBinding;
  canvas* current_picture_ = nullptr;
  std::unique_ptr<SketchbookNavigationResponder> responder_;
  std::vector<std::string> pending_;
  std::unique_ptr<SketchbookListBinding> binding_;
  bool in_save_ = false;
  bool closing_ = false;
};

// The application's book file extension: "." and the "ZAR File Type
// Extension" text of type 'SKTP' (its first form).
const std::wstring& BookExtension();

}  // namespace Quarn::Brushwerk::Scriblo

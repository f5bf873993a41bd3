// The Sketch Pad book file: one SQLite database holding the book's page size
// and units (book_params, one row), the page order (page_order, rowid order
// is page order), every page as a whole native document (image_data) and a
// JPEG preview of every page with its size (meta_data). The schema is five
// fixed statements; page ids are positive integers kept as decimal text and
// bound as text.
//
// SketchbookSQLiteIO is the storage half of the book (Sketchbook.h is the
// other half). It keeps the page list and the current page id as data
// sources; they mirror page_order and cur_page as last read or as the book
// changed them, and reach the file only through SaveBookParams.
//
// Storage failures never leave the store as exceptions (except from
// NextPageId and the open steps of CreateBook and CopyFrom); each is
// classified (in use, read-only, damaged, disk full, other) and queued as a
// warning that the command layer shows (TakeWarnings). A kind is queued
// once until a storage operation succeeds again, so a run of failures in one
// command shows one message and a later failure shows again.
//
// While a book is open the store holds an exclusive advisory lock (flock) on
// the sidecar file "<book>.lock": a second instance is told the book is in
// use instead of waiting on SQLite's locks. The database file itself is never
// opened by us outside SQLite: closing any descriptor of it would drop
// SQLite's own POSIX locks.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/NativePicturePromise.h"
#include "app/sketchpad/sqlite/CppSQLite3.h"
#include "foundation/TVXStringUTF8.h"

class canvas;

namespace Quarn::Brushwerk::Scriblo {

using PagePromises = std::vector<Utility::NativePicturePromise>;

// What the book keeps of its pages' size: pixels, and the units the user
// chose (dim_unit 0 pixels, 1 inches, 2 centimetres; res_unit 0 pixels per
// inch, 1 pixels per centimetre).
inline constexpr int16_t kDimPixels = 0;
inline constexpr int16_t kDimInches = 1;
inline constexpr int16_t kDimCentimetres = 2;
inline constexpr int16_t kResPerInch = 0;
inline constexpr int16_t kResPerCentimetre = 1;

struct SketchbookParams {
  int16_t width = 0;
  int16_t height = 0;
  int16_t dim_unit = 0;
  double resolution = 72.0;
  int16_t res_unit = 0;
};

// The page list ("sketchbook-thumbnails-image-source") and the current page
// id ("current-sketchbook-page"): named only for the application's book,
// unnamed (never registered) for the temporary books of open and save-as.
class SketchPages : public DataBinding::DataSource<PagePromises> {
 public:
  explicit SketchPages(bool published);
};
class SketchPage : public DataBinding::DataSource<TVXStringUTF8> {
 public:
  explicit SketchPage(bool published);
};

// The kinds of storage failure, each with its message ("Message Boxes").
enum class StorageFailure : uint8_t { kInUse, kReadOnly, kDamaged, kDiskFull, kOther };
const char* storage_failure_key(StorageFailure kind);
StorageFailure classify_storage_failure(int32_t code);

// What reading a page's document came to.
enum class PageRead : uint8_t {
  kRead,        // a document
  kMissing,     // no stored document: the page may be made afresh
  kUnreadable,  // stored bytes that could not be read: never replace them
  kFailed,      // the database failed
};

// The five statements of a new book, in order (the second with its five
// parameters).
inline constexpr const char* kBookSchema[] = {
    "create table book_params( revision decimal PRIMARY KEY, height decimal, width decimal, "
    "dim_unit decimal, resolution float, res_unit decimal, cur_page decimal );",
    "insert into book_params values( 0, ?, ?, ?, ?, ?, 0 );",
    "create table page_order( page_id decimal );",
    "create table image_data( page_id decimal PRIMARY KEY, riff_blob blob );",
    "create table meta_data( page_id decimal PRIMARY KEY, preview_jpeg_blob blob, height decimal, "
    "width decimal, resolution float );"};

// The folder beside the book where a removed page's document stays when the
// Trash cannot take it.
inline constexpr const char* kRemovedPagesFolder = "Removed Pages";

// A second instance waits this long for SQLite's lock before the book counts
// as in use: the sidecar lock keeps our own instances apart, so only a
// foreign program can hold it, and the interface must not freeze a minute.
inline constexpr int32_t kBookBusyTimeoutMs = 2000;

class SketchbookSQLiteIO : public Utility::NativePicturePromiseKeeper {
 public:
  SketchbookSQLiteIO(std::wstring extension, bool published);
  ~SketchbookSQLiteIO() override;
  SketchbookSQLiteIO(const SketchbookSQLiteIO&) = delete;
  SketchbookSQLiteIO& operator=(const SketchbookSQLiteIO&) = delete;

  // Opens the book at `path`, creating it with `params` when the path holds
  // no file. A file that is no database, is damaged or lacks one of the four
  // tables is renamed "<name>.invalid" (moved to the Trash when the rename
  // fails) and a new book takes its place; a book that is in use or cannot
  // be read is left alone and the exception reaches the caller, as does a
  // failing open.
  void CreateBook(const std::wstring& path, const SketchbookParams& params);
  bool IsOpen() const { return db_.IsOpen(); }
  // One more than the largest page id of page_order and image_data; throws.
  TVXStringUTF8 NextPageId();
  // Parameters, current page and page order in one transaction; false
  // (rolled back, warned) on failure.
  bool SaveBookParams();
  bool ReadBookParams();
  // The book copied to `path` (an online backup into a temporary beside it,
  // renamed into place); the store stays on its own file.
  bool SaveCopyAs(const std::wstring& path);
  // Stores a page document when it is marked changed (with an id given, it
  // is named after it and marked changed first); its changed mark is
  // cleared only when the document and its preview were stored. False when
  // something that was to be stored was not.
  bool SavePageImage(canvas* picture, const TVXStringUTF8& pageId, bool notify);
  bool SavePageMeta(canvas* picture, const TVXStringUTF8& pageId, bool notify);
  void RefreshPagePreview(const TVXStringUTF8& pageId, bool notify);
  void RefreshAllPreviews();
  canvas* ReadPageDocument(const TVXStringUTF8& pageId, PageRead* outcome = nullptr);
  Utility::NativePicture* ReadPagePreview(const TVXStringUTF8& pageId);
  // Keeps a copy of the page's document in the Trash (or in the "Removed
  // Pages" folder beside the book), then deletes its image_data and
  // page_order rows in one transaction; false, with nothing deleted, when
  // no copy could be kept or the database failed.
  bool RemovePage(const TVXStringUTF8& pageId);
  bool CanCreateBookAt(const std::wstring& /*path*/) const { return true; }
  // Compacts the file when a quarter of it is free pages, then closes it.
  void CloseBook();
  void CopyFrom(SketchbookSQLiteIO& other);

  // The book's name; GetName(key) stays the keeper's page title.
  using Utility::NativePicturePromiseKeeper::GetName;
  std::wstring GetPath() const { return path_; }
  std::wstring GetName() const { return name_; }
  // The id of the page at `index`; empty past the end.
  TVXStringUTF8 GetPageKey(int32_t index) const;
  int32_t PageCount() const { return int32_t(pages_.GetValue().size()); }
  // The index of the page in the list, -1 when it is not there.
  int32_t PageIndex(const TVXStringUTF8& pageId) const;

  SketchbookParams& Params() { return params_; }
  const SketchbookParams& Params() const { return params_; }
  const std::wstring& Extension() const { return extension_; }
  SketchPages& Pages() { return pages_; }
  SketchPage& CurrentPage() { return current_; }
  TVXStringUTF8 CurrentPageId() const { return current_.GetValue(); }
  void SetCurrentPageId(const TVXStringUTF8& pageId) { current_.SetValue(pageId); }
  // A page list of promises kept by this store, one per id.
  PagePromises MakePromises(const std::vector<TVXStringUTF8>& ids);

  // The failures queued since the last call, oldest first (message keys).
  std::vector<std::string> TakeWarnings();
  // Queues a message of the book's own (a page that cannot be read).
  void Tell(const std::string& key) { warnings_.push_back(key); }

  // The keeper's picture: the page's preview.
  Utility::NativePicture* CreatePicture(const std::wstring& key) override;

 protected:
  void Warn(StorageFailure kind);
  void Warn(const CppSQLite3Exception& e);
  void Succeeded();

 private:
  bool LockBook();
  void UnlockBook();
  // Whether the file at the path is a book with all four tables; throws
  // what is neither a book nor clearly no book (busy, unreadable).
  bool HoldsBook(const std::string& path);
  void SetPathAndName(const std::wstring& path);
  bool KeepRemovedPage(const TVXStringUTF8& pageId, const std::vector<uint8_t>& bytes);
  void VacuumWhenSparse();

  SketchbookParams params_;
  std::wstring extension_;
  std::wstring path_;
  SketchPages pages_;
  SketchPage current_;
  std::wstring name_;
  CppSQLite3DBUnicode db_;
  int lock_fd_ = -1;
  std::vector<std::string> warnings_;
  uint32_t warned_kinds_ = 0;
};

// `text` with every `place` replaced by `with`.
std::wstring replace_all_text(std::wstring text, const std::wstring& place,
                              const std::wstring& with);

// The page id as text, and as a promise key.
std::string page_id_text(const TVXStringUTF8& id);
std::wstring page_key(const TVXStringUTF8& id);

}  // namespace Quarn::Brushwerk::Scriblo

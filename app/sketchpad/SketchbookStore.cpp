#include "app/sketchpad/SketchbookStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/databinding/SharedNames.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/fileio/NativeDocument.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/filetree.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"

namespace Quarn::Brushwerk::Scriblo {

namespace sketchbook_store_detail {

constexpr const char* kTables[] = {"book_params", "image_data", "meta_data", "page_order"};

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The text with every "{0}" replaced.
// The bytes as a file of their own at `path`, through a temporary beside it.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  namespace bp = bw::platform;
  std::string target;
  if (bp::ResolveSaveTarget(path, &target) != 0) return false;
  std::string temp;
  const int fd = bp::CreateSaveTemporary(target, 0600, &temp);
  if (fd < 0) return false;
  if (!bp::SaveWriteAt(fd, bytes.data(), bytes.size(), 0)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  if (bp::SaveSyncAndClose(fd) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return bp::ReplaceWithTemporary(temp, target) == 0;
}

// Rolls back an open transaction unless it was committed.
class Transaction {
 public:
  explicit Transaction(CppSQLite3DB& db) : db_(db) { db_.ExecUpdate("begin transaction;"); }
  ~Transaction() {
    if (open_) {
      try {
        db_.ExecUpdate("rollback transaction;");
      } catch (...) {
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    db_.ExecUpdate("commit transaction;");
    open_ = false;
  }
  void Rollback() {
    open_ = false;
    db_.ExecUpdate("rollback transaction;");
  }

 private:
  CppSQLite3DB& db_;
  bool open_ = true;
};

}  // namespace sketchbook_store_detail

using namespace sketchbook_store_detail;

std::wstring replace_all_text(std::wstring text, const std::wstring& place,
                              const std::wstring& with) {
  for (size_t at = text.find(place); at != std::wstring::npos;
       at = text.find(place, at + with.size()))
    text.replace(at, place.size(), with);
  return text;
}

std::string page_id_text(const TVXStringUTF8& id) {
  return id.UTF8String();
}

std::wstring page_key(const TVXStringUTF8& id) {
  return UTF8ToWString(id.UTF8String());
}

SketchPages::SketchPages(bool published)
    : DataSource<PagePromises>(
          published ? DataBinding::kSourceSketchbookThumbnailsImageSource : std::string(), {},
          false) {}

SketchPage::SketchPage(bool published)
    : DataSource<TVXStringUTF8>(
          published ? DataBinding::kSourceCurrentSketchbookPage : std::string(), {}, false) {}

const char* storage_failure_key(StorageFailure kind) {
  switch (kind) {
    case StorageFailure::kInUse:
      return "Message Boxes|Sketchbook In Use";
    case StorageFailure::kReadOnly:
      return "Message Boxes|Read-only Sketchbook";
    case StorageFailure::kDamaged:
      return "Message Boxes|Damaged Sketchbook";
    case StorageFailure::kDiskFull:
      return "Message Boxes|Sketchbook Disk Full";
    case StorageFailure::kOther:
      break;
  }
  return "Message Boxes|Sketchbook Not Stored";
}

StorageFailure classify_storage_failure(int32_t code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StorageFailure::kInUse;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return StorageFailure::kReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return StorageFailure::kDamaged;
    case SQLITE_FULL:
      return StorageFailure::kDiskFull;
    default:
      return StorageFailure::kOther;
  }
}

// ---- Lifetime ----------------------------------------------------------------

SketchbookSQLiteIO::SketchbookSQLiteIO(std::wstring extension, bool published)
    : extension_(std::move(extension)), pages_(published), current_(published) {
  db_.SetBusyTimeout(kBookBusyTimeoutMs);
}

SketchbookSQLiteIO::~SketchbookSQLiteIO() {
  CloseBook();
  // The promises of the page list name this keeper: they go first.
  pages_.SetValue(PagePromises());
  ReleaseAll();
}

void SketchbookSQLiteIO::SetPathAndName(const std::wstring& path) {
  path_ = path;
  const std::string utf8 = WStringToUTF8(path);
  std::string name = bw::platform::NameOfPath(utf8);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  name_ = UTF8ToWString(name);
}

bool SketchbookSQLiteIO::LockBook() {
  UnlockBook();
  const std::string lock = WStringToUTF8(path_) + ".lock";
  lock_fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A folder that takes no lock file (read-only) still lets the book open:
  // its writes fail and are told as such.
  if (lock_fd_ < 0) return true;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    return false;
  }
  return true;
}

void SketchbookSQLiteIO::UnlockBook() {
  if (lock_fd_ < 0) return;
  ::flock(lock_fd_, LOCK_UN);
  ::close(lock_fd_);
  lock_fd_ = -1;
}

bool SketchbookSQLiteIO::HoldsBook(const std::string& path) {
  CppSQLite3DB check;
  check.SetBusyTimeout(kBookBusyTimeoutMs);
  try {
    check.Open(path.c_str());
    for (const char* table : kTables)
      if (!check.HasTable(table)) return false;
  } catch (const CppSQLite3Exception& e) {
    // Only a file that is plainly no book (or a damaged one) is replaced; a
    // book that is busy or cannot be read now is somebody's pages.
    const int32_t code = e.ErrorCode() & 0xFF;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return false;
    throw;
  }
  return true;
}

void SketchbookSQLiteIO::CreateBook(const std::wstring& path, const SketchbookParams& params) {
  CloseBook();
  SetPathAndName(path);
  params_ = params;
  const std::string utf8 = WStringToUTF8(path);
  if (!LockBook()) throw CppSQLite3Exception(SQLITE_BUSY, "The book is in use");
  bool existing = file_exists(utf8);
  try {
    if (existing && !HoldsBook(utf8)) {
      const std::string invalid = utf8 + ".invalid";
      if (file_exists(invalid) || ::rename(utf8.c_str(), invalid.c_str()) != 0) {
        if (!bw::platform::MoveToTrash(utf8))
          throw CppSQLite3Exception(SQLITE_CANTOPEN, "The file at the book's place stays");
      }
      existing = false;
    }
    db_.Open(utf8.c_str());
  } catch (...) {
    db_.Close();
    UnlockBook();
    throw;
  }
  if (existing) {
    // Takes effect at the next compaction of the file (CloseBook).
    try {
      db_.ExecUpdate("pragma auto_vacuum = full;");
    } catch (const CppSQLite3Exception& e) {
      Warn(e);
    }
  } else {
    try {
      // Before the first table, so that new books return freed pages at
      // every commit and seldom need compacting.
      db_.ExecUpdate("pragma auto_vacuum = full;");
      Transaction transaction(db_);
      db_.ExecUpdate(kBookSchema[0]);
      CppSQLite3Statement insert = db_.Prepare(kBookSchema[1]);
      insert.BindInt(1, params.height);
      insert.BindInt(2, params.width);
      insert.BindInt(3, params.dim_unit);
      insert.BindDouble(4, params.resolution);
      insert.BindInt(5, params.res_unit);
      insert.ExecUpdate();
      insert.Finalize();
      db_.ExecUpdate(kBookSchema[2]);
      db_.ExecUpdate(kBookSchema[3]);
      db_.ExecUpdate(kBookSchema[4]);
      transaction.Commit();
    } catch (const CppSQLite3Exception&) {
      db_.Close();
      UnlockBook();
      throw;
    }
  }
  ReadBookParams();
}

void SketchbookSQLiteIO::CloseBook() {
  if (db_.IsOpen()) {
    VacuumWhenSparse();
    db_.Close();
  }
  UnlockBook();
}

void SketchbookSQLiteIO::VacuumWhenSparse() {
  // A whole rewrite of the file needs its size again in free space; done
  // only when a quarter of the file is free pages (books made before
  // auto_vacuum was set, or after large removals).
  try {
    const int32_t pages = db_.ExecScalar("pragma page_count;");
    const int32_t free = db_.ExecScalar("pragma freelist_count;");
    if (pages > 0 && int64_t(free) * 4 > int64_t(pages)) db_.ExecUpdate("vacuum;");
  } catch (const CppSQLite3Exception&) {
    // The file stays as it is, and correct; only its size is not reduced.
  }
}

void SketchbookSQLiteIO::CopyFrom(SketchbookSQLiteIO& other) {
  CloseBook();
  params_ = other.params_;
  path_ = other.path_;
  name_ = other.name_;
  if (!LockBook()) throw CppSQLite3Exception(SQLITE_BUSY, "The book is in use");
  try {
    db_.Open(WStringToUTF8(path_).c_str());
  } catch (...) {
    UnlockBook();
    throw;
  }
  std::vector<TVXStringUTF8> ids;
  for (const Utility::NativePicturePromise& p : other.pages_.GetValue())
    ids.emplace_back(p.GetKey());
  // The current page first: the list's listeners save the book, and must
  // save it with its own current page.
  current_.SetValue(other.current_.GetValue());
  pages_.SetValue(MakePromises(ids));
}

// ---- Warnings ----------------------------------------------------------------

void SketchbookSQLiteIO::Warn(StorageFailure kind) {
  const uint32_t bit = 1u << uint32_t(kind);
  if ((warned_kinds_ & bit) != 0) return;
  warned_kinds_ |= bit;
  warnings_.emplace_back(storage_failure_key(kind));
}

void SketchbookSQLiteIO::Warn(const CppSQLite3Exception& e) {
  std::fprintf(stderr, "brushwerk: %s: %s\n", WStringToUTF8(path_).c_str(), e.ErrorMessage());
  Warn(classify_storage_failure(e.ErrorCode()));
}

void SketchbookSQLiteIO::Succeeded() {
  warned_kinds_ = 0;
}

std::vector<std::string> SketchbookSQLiteIO::TakeWarnings() {
  return std::exchange(warnings_, {});
}

// ---- Parameters and order ----------------------------------------------------

TVXStringUTF8 SketchbookSQLiteIO::NextPageId() {
  // image_data counts too: a page stored whose order row was lost must not
  // have its id given again, which would overwrite it.
  CppSQLite3Table table = db_.LoadTable(
      "select max(id) from (select max(page_id) as id from page_order union all "
      "select max(page_id) from image_data)");
  TVXStringUTF8 id("0");
  if (table.RowCount() == 1) {
    table.SetRow(0);
    id.SetInteger(table.IntField(0, 0) + 1);
  }
  return id;
}

bool SketchbookSQLiteIO::SaveBookParams() {
  try {
    Transaction transaction(db_);
    CppSQLite3Statement update = db_.Prepare(
        "update book_params set height=?, width=?, dim_unit=?, resolution=?, res_unit=?, "
        "cur_page=? where revision=0;");
    update.BindInt(1, params_.height);
    update.BindInt(2, params_.width);
    update.BindInt(3, params_.dim_unit);
    update.BindDouble(4, params_.resolution);
    update.BindInt(5, params_.res_unit);
    update.BindText(6, page_id_text(current_.GetValue()));
    int32_t changed = update.ExecUpdate();
    if (changed == 1) {
      db_.ExecUpdate("delete from page_order");
      CppSQLite3Statement insert = db_.Prepare("insert into page_order values( ? );");
      for (const Utility::NativePicturePromise& page : pages_.GetValue()) {
        insert.Reset();
        insert.BindText(1, WStringToUTF8(page.GetKey()));
        changed = insert.ExecUpdate();
        if (changed != 1) break;
      }
    }
    if (changed != 1) {
      transaction.Rollback();
      // No book_params row: the book is damaged.
      Warn(StorageFailure::kDamaged);
      return false;
    }
    transaction.Commit();
    Succeeded();
    return true;
  } catch (const CppSQLite3Exception& e) {
    Warn(e);
    return false;
  }
}

bool SketchbookSQLiteIO::ReadBookParams() {
  try {
    CppSQLite3Table params = db_.LoadTable("select * from book_params where revision=0");
    params.SetRow(0);
    params_.height = int16_t(params.IntField("height", 0));
    params_.width = int16_t(params.IntField("width", 0));
    params_.dim_unit = int16_t(params.IntField("dim_unit", 0));
    params_.resolution = params.FloatField("resolution", 0.0);
    params_.res_unit = int16_t(params.IntField("res_unit", 0));
    const int32_t current = params.IntField("cur_page", 0);
    CppSQLite3Table order = db_.LoadTable("select * from page_order order by rowid");
    std::vector<TVXStringUTF8> ids;
    bool found = false;
    TVXStringUTF8 current_id;
    for (int32_t row = 0; row < order.RowCount(); ++row) {
      order.SetRow(row);
      TVXStringUTF8 id;
      id.SetInteger(order.IntField("page_id", 0));
      if (!found && order.IntField("page_id", 0) == current) {
        found = true;
        current_id = id;
      }
      ids.push_back(id);
    }
    if (!found) current_id = NextPageId();
    // The current page first, so that listeners of the list save the book
    // with the page it shows.
    current_.SetValue(current_id);
    pages_.SetValue(MakePromises(ids));
    Succeeded();
    return true;
  } catch (const CppSQLite3Exception& e) {
    Warn(e);
    return false;
  }
}

PagePromises SketchbookSQLiteIO::MakePromises(const std::vector<TVXStringUTF8>& ids) {
  PagePromises promises;
  promises.reserve(ids.size());
  for (const TVXStringUTF8& id : ids) promises.emplace_back(page_key(id), this);
  return promises;
}

TVXStringUTF8 SketchbookSQLiteIO::GetPageKey(int32_t index) const {
  const PagePromises& pages = pages_.GetValue();
  if (index < 0 || index >= int32_t(pages.size())) return TVXStringUTF8();
  return TVXStringUTF8(pages[size_t(index)].GetKey());
}

int32_t SketchbookSQLiteIO::PageIndex(const TVXStringUTF8& pageId) const {
  const std::wstring key = page_key(pageId);
  const PagePromises& pages = pages_.GetValue();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i].GetKey() == key) return int32_t(i);
  return -1;
}

bool SketchbookSQLiteIO::SaveCopyAs(const std::wstring& path) {
  namespace bp = bw::platform;
  if (!db_.IsOpen()) return false;
  const std::string target_path = WStringToUTF8(path);
  if (bp::SameFile(target_path, WStringToUTF8(path_))) return false;
  std::string target;
  if (bp::ResolveSaveTarget(target_path, &target) != 0) return false;
  std::string temp;
  const int fd = bp::CreateSaveTemporary(target, 0644, &temp);
  if (fd < 0) return false;
  ::close(fd);
  // The online backup copies a consistent book while it stays open (and
  // locked) here: no close, file copy and reopen.
  sqlite3* copy = nullptr;
  bool ok = sqlite3_open(temp.c_str(), &copy) == SQLITE_OK;
  if (ok) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_.Handle(), "main");
    ok = backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (backup != nullptr) ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
  }
  ok = sqlite3_close(copy) == SQLITE_OK && ok;
  if (!ok || bp::ReplaceWithTemporary(temp, target) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// ---- Pages -------------------------------------------------------------------

bool SketchbookSQLiteIO::SavePageImage(canvas* picture, const TVXStringUTF8& pageId, bool notify) {
  if (picture == nullptr) return true;
  TVXStringUTF8 id = current_.GetValue();
  if (pageId.Length() > 0) {
    id = pageId;
    picture->file_name = pageId;
    picture->change_marker.changed = 1;
  }
  if (picture->change_marker.changed == 0) return true;
  std::vector<uint8_t> bytes;
  bool stored = false;
  if (bw::fileio::write_native_document_bytes(picture, &bytes)) {
    try {
      const std::string text = page_id_text(id);
      CppSQLite3Statement select = db_.Prepare("select * from image_data where page_id=?");
      select.BindText(1, text);
      const bool present = !select.ExecQuery().IsEof();
      select.Finalize();
      CppSQLite3Statement store;
      if (!present) {
        store = db_.Prepare("insert into image_data values ( ?,? );");
        store.BindText(1, text);
        store.BindBlob(2, bytes.data(), int32_t(bytes.size()));
      } else {
        store = db_.Prepare("update image_data set riff_blob=? where page_id=?;");
        store.BindBlob(1, bytes.data(), int32_t(bytes.size()));
        store.BindText(2, text);
      }
      store.ExecUpdate();
      stored = true;
    } catch (const CppSQLite3Exception& e) {
      Warn(e);
    }
  } else {
    Warn(StorageFailure::kOther);
  }
  const bool meta = SavePageMeta(picture, id, notify);
  // The changed mark goes only with the page safely stored: a page whose
  // store failed is stored again at the next save instead of being lost.
  if (stored && meta) {
    picture->change_marker.changed = 0;
    Succeeded();
  }
  return stored && meta;
}

bool SketchbookSQLiteIO::SavePageMeta(canvas* picture, const TVXStringUTF8& pageId, bool notify) {
  bool result = false;
  std::vector<uint8_t> jpeg;
  if (picture != nullptr && bw::fileio::write_preview_jpeg(picture, &jpeg)) {
    try {
      const std::string text = page_id_text(pageId);
      CppSQLite3Statement select = db_.Prepare("select * from meta_data where page_id=?");
      select.BindText(1, text);
      const bool present = !select.ExecQuery().IsEof();
      select.Finalize();
      CppSQLite3Statement store;
      int32_t at = 1;
      if (!present) {
        store = db_.Prepare("insert into meta_data values ( ?,?,?,?,? );");
        store.BindText(at++, text);
      } else {
        store = db_.Prepare(
            "update meta_data set preview_jpeg_blob=?, height=?, width=?, resolution=? "
            "where page_id=?;");
      }
      store.BindBlob(at++, jpeg.data(), int32_t(jpeg.size()));
      store.BindInt(at++, picture->height);
      store.BindInt(at++, picture->width);
      store.BindDouble(at++, picture->resolution);
      if (present) store.BindText(at, text);
      store.ExecUpdate();
      result = true;
    } catch (const CppSQLite3Exception& e) {
      Warn(e);
    }
  } else {
    Warn(StorageFailure::kOther);
  }
  RefreshPagePreview(pageId, notify);
  return result;
}

void SketchbookSQLiteIO::RefreshPagePreview(const TVXStringUTF8& /*pageId*/, bool notify) {
  // Promises notice a dropped picture only by the keeper's generation, so
  // the cache goes whole; the other previews are read again when shown.
  ReleaseAll();
  if (notify) pages_.NotifyListeners();
}

void SketchbookSQLiteIO::RefreshAllPreviews() {
  ReleaseAll();
  pages_.NotifyListeners();
}

canvas* SketchbookSQLiteIO::ReadPageDocument(const TVXStringUTF8& pageId, PageRead* outcome) {
  PageRead result = PageRead::kMissing;
  canvas* document = nullptr;
  try {
    CppSQLite3Statement select = db_.Prepare("select * from image_data where page_id=?;");
    select.BindText(1, page_id_text(pageId));
    CppSQLite3Query query = select.ExecQuery();
    if (!query.IsEof()) {
      int32_t length = 0;
      const unsigned char* bytes = query.BlobField("riff_blob", length);
      if (bytes != nullptr && length > 0) {
        const std::vector<uint8_t> copy(bytes, bytes + length);
        document = bw::fileio::read_native_document_bytes(copy);
        result = document != nullptr ? PageRead::kRead : PageRead::kUnreadable;
      }
    }
  } catch (const CppSQLite3Exception& e) {
    Warn(e);
    result = PageRead::kFailed;
  }
  if (document != nullptr) document->file_name = pageId;
  if (outcome != nullptr) *outcome = result;
  return document;
}

Utility::NativePicture* SketchbookSQLiteIO::ReadPagePreview(const TVXStringUTF8& pageId) {
  try {
    CppSQLite3Statement select =
        db_.Prepare("select preview_jpeg_blob from meta_data where page_id=?;");
    select.BindText(1, page_id_text(pageId));
    CppSQLite3Query query = select.ExecQuery();
    if (query.IsEof()) return nullptr;
    int32_t length = 0;
    const unsigned char* bytes = query.BlobField("preview_jpeg_blob", length);
    if (bytes == nullptr || length <= 0) return nullptr;
    return Utility::NativePicture::FromData(bytes, size_t(length), 0, 0, 0, false, false);
  } catch (const CppSQLite3Exception&) {
    return nullptr;
  }
}

Utility::NativePicture* SketchbookSQLiteIO::CreatePicture(const std::wstring& key) {
  return ReadPagePreview(TVXStringUTF8(key));
}

bool SketchbookSQLiteIO::KeepRemovedPage(const TVXStringUTF8& pageId,
                                         const std::vector<uint8_t>& bytes) {
  namespace bp = bw::platform;
  const std::wstring format =
      Utility::GetTableString(GetStringTables(), "Sketchbook Strings|Default_Filename_Format");
  const std::string name =
      WStringToUTF8(replace_all_text(format, L"{0}", UTF8ToWString(page_id_text(pageId))));
  // The copy is made beside the book, on the book's own volume, so that the
  // move into the Trash is a rename; where the Trash cannot take it, it
  // stays in that folder and the user is told where.
  const std::string folder = bp::FolderOfPath(WStringToUTF8(path_)) + "/" + kRemovedPagesFolder;
  ::mkdir(folder.c_str(), 0700);
  const std::string file = folder + "/" + name;
  if (name.empty() || name.find('/') != std::string::npos || !write_whole_file(file, bytes))
    return false;
  if (bp::MoveToTrash(file)) {
    ::rmdir(folder.c_str());  // only when nothing else stays there
  } else {
    warnings_.emplace_back("Message Boxes|Page Kept In Removed Pages");
  }
  return true;
}

bool SketchbookSQLiteIO::RemovePage(const TVXStringUTF8& pageId) {
  try {
    const std::string text = page_id_text(pageId);
    {
      CppSQLite3Statement select = db_.Prepare("select * from image_data where page_id=?;");
      select.BindText(1, text);
      CppSQLite3Query query = select.ExecQuery();
      if (!query.IsEof()) {
        int32_t length = 0;
        const unsigned char* bytes = query.BlobField("riff_blob", length);
        if (bytes != nullptr && length > 0) {
          const std::vector<uint8_t> copy(bytes, bytes + length);
          if (!KeepRemovedPage(pageId, copy)) {
            // The only copy of the page stays in the book.
            warnings_.emplace_back("Message Boxes|Removed Page Not Kept");
            return false;
          }
        }
      }
    }
    Transaction transaction(db_);
    CppSQLite3Statement image = db_.Prepare("delete from image_data where page_id=?;");
    image.BindText(1, text);
    image.ExecUpdate();
    CppSQLite3Statement order = db_.Prepare("delete from page_order where page_id=?;");
    order.BindText(1, text);
    order.ExecUpdate();
    transaction.Commit();
    Succeeded();
    return true;
  } catch (const CppSQLite3Exception& e) {
    Warn(e);
    return false;
  }
}

}  // namespace Quarn::Brushwerk::Scriblo

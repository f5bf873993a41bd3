// The Sketch Pad book file: its schema, page ids, the storing of pages and
// their previews, the page order, removal into the Trash, files that are no
// book, and the failures that must not pass as success or lose pages.
#include "app/sketchpad/SketchbookStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/formats/formats_wiring.h"
#include "foundation/TextEncoding.h"
#include "platform/os/filetree.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"

namespace sketchbook_store_test {
namespace {

namespace sp = Quarn::Brushwerk::Scriblo;
namespace fs = std::filesystem;

class Store : public sp::SketchbookSQLiteIO {
 public:
  Store() : SketchbookSQLiteIO(L".sktp", false) {}
  std::wstring GetName(const std::wstring& key) override { return key; }
  using SketchbookSQLiteIO::GetName;
};

// A second, raw connection to the book, as another program would hold it.
class Raw {
 public:
  explicit Raw(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
  ~Raw() { sqlite3_close(db_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  int64_t Number(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    int64_t n = -1;
    if (s != nullptr && sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
  }
  std::string Text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    std::string t;
    if (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* c = sqlite3_column_text(s, 0);
      if (c != nullptr) t = reinterpret_cast<const char*>(c);
    }
    sqlite3_finalize(s);
    return t;
  }
  int Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::vector<std::string> page_order(Store& store) {
  std::vector<std::string> ids;
  for (int32_t i = 0; i < store.PageCount(); ++i) ids.push_back(store.GetPageKey(i).UTF8String());
  return ids;
}

class SketchbookStore : public ::testing::Test {
 protected:
  void SetUp() override {
    install_formats_services();
    folder = bwtest::FreshDir("books");
    book = folder / "Book.sktp";
    params.width = 64;
    params.height = 48;
    params.resolution = 150.0;
  }
  void TearDown() override { bw::views::reset_document_windows_for_tests(); }

  static bwtest::CanvasPtr Page(int16_t width = 32, int16_t height = 24) {
    NewDocumentSettings s;
    s.width = width;
    s.height = height;
    s.resolution = 150.0;
    return bwtest::CanvasPtr(bw::views::new_document(s, 0xFFFFFFFFu, ""));
  }
  // Stores a page under `id` and appends it to the list.
  static void AddPage(Store& store, canvas* page, const char* id) {
    ASSERT_TRUE(store.SavePageImage(page, TVXStringUTF8(id), false));
    std::vector<TVXStringUTF8> ids;
    for (int32_t i = 0; i < store.PageCount(); ++i) ids.push_back(store.GetPageKey(i));
    ids.emplace_back(id);
    store.Pages().SetValue(store.MakePromises(ids));
  }

  fs::path folder;
  fs::path book;
  sp::SketchbookParams params;
};

TEST_F(SketchbookStore, NewBookHasTheSchemaAndNoPages) {
  {
    Store store;
    store.CreateBook(book.wstring(), params);
    EXPECT_EQ(store.CurrentPageId().UTF8String(), "1");
    EXPECT_EQ(store.PageCount(), 0);
    EXPECT_EQ(store.GetName(), L"Book");
  }
  Raw raw(book);
  EXPECT_EQ(raw.Number("select count(*) from sqlite_master where type='table'"), 4);
  EXPECT_EQ(raw.Number("select count(*) from book_params"), 1);
  EXPECT_EQ(raw.Number("select revision from book_params"), 0);
  EXPECT_EQ(raw.Number("select cur_page from book_params"), 0);
  EXPECT_EQ(raw.Number("select width from book_params"), 64);
  for (const char* table : {"page_order", "image_data", "meta_data"})
    EXPECT_EQ(raw.Number(std::string("select count(*) from ") + table), 0) << table;
  EXPECT_EQ(raw.Text("select sql from sqlite_master where name='meta_data'"),
            "CREATE TABLE meta_data( page_id decimal PRIMARY KEY, preview_jpeg_blob blob, height "
            "decimal, width decimal, resolution float )");
}

TEST_F(SketchbookStore, PagesAreStoredOncePerIdAndOrderSurvivesReopening) {
  bwtest::CanvasPtr page = Page();
  {
    Store store;
    store.CreateBook(book.wstring(), params);
    for (const char* id : {"1", "2", "5"}) AddPage(store, page.get(), id);
    EXPECT_EQ(store.NextPageId().UTF8String(), "6");
    // Stored again: updated in place.
    ASSERT_TRUE(store.SavePageImage(page.get(), TVXStringUTF8("2"), false));
    store.SetCurrentPageId(TVXStringUTF8("2"));
    std::vector<TVXStringUTF8> reversed = {TVXStringUTF8("5"), TVXStringUTF8("2"),
                                           TVXStringUTF8("1")};
    store.Pages().SetValue(store.MakePromises(reversed));
    ASSERT_TRUE(store.SaveBookParams());
    EXPECT_TRUE(store.TakeWarnings().empty());
  }
  {
    Raw raw(book);
    EXPECT_EQ(raw.Number("select count(*) from image_data"), 3);
    EXPECT_EQ(raw.Number("select count(*) from meta_data"), 3);
    EXPECT_EQ(raw.Number("select count(*) from image_data where page_id=2"), 1);
    EXPECT_EQ(raw.Number("select width from meta_data where page_id=5"), 32);
    EXPECT_GT(raw.Number("select length(preview_jpeg_blob) from meta_data where page_id=1"), 100);
    EXPECT_EQ(raw.Text("pragma integrity_check"), "ok");
  }
  Store store;
  store.CreateBook(book.wstring(), params);
  EXPECT_EQ(page_order(store), (std::vector<std::string>{"5", "2", "1"}));
  EXPECT_EQ(store.CurrentPageId().UTF8String(), "2");
  EXPECT_EQ(store.Params().width, 64);
  EXPECT_DOUBLE_EQ(store.Params().resolution, 150.0);
  // The preview is what the keeper serves for the page.
  std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> preview(
      store.ReadPagePreview(TVXStringUTF8("5")));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetWidth(), 32);
}

TEST_F(SketchbookStore, UnchangedPageWritesNothingAndKeepsItsPreview) {
  Store store;
  store.CreateBook(book.wstring(), params);
  bwtest::CanvasPtr page = Page();
  page->change_marker.changed = 0;
  store.SetCurrentPageId(TVXStringUTF8("1"));
  const uint64_t generation = store.Generation();
  EXPECT_TRUE(store.SavePageImage(page.get(), TVXStringUTF8(), true));
  EXPECT_EQ(store.Generation(), generation);
  Raw raw(book);
  EXPECT_EQ(raw.Number("select count(*) from image_data"), 0);
  EXPECT_EQ(raw.Number("select count(*) from meta_data"), 0);
}

TEST_F(SketchbookStore, RemovedPageGoesToTheTrashAndItsIdComesBack) {
  Store store;
  store.CreateBook(book.wstring(), params);
  bwtest::CanvasPtr page = Page();
  for (const char* id : {"1", "2", "5"}) AddPage(store, page.get(), id);
  const int64_t stored =
      Raw(book).Number("select length(riff_blob) from image_data where page_id=5");
  ASSERT_TRUE(store.RemovePage(TVXStringUTF8("5")));
  EXPECT_EQ(store.NextPageId().UTF8String(), "3");
  const fs::path trashed = fs::path(bw::platform::HomeTrashDir()) / "files" / "Removed Page 5.rif";
  ASSERT_TRUE(fs::exists(trashed));
  EXPECT_EQ(int64_t(fs::file_size(trashed)), stored);
  EXPECT_TRUE(
      fs::exists(fs::path(bw::platform::HomeTrashDir()) / "info" / "Removed Page 5.rif.trashinfo"));
  EXPECT_FALSE(fs::exists(folder / sp::kRemovedPagesFolder));
  Raw raw(book);
  EXPECT_EQ(raw.Number("select count(*) from image_data where page_id=5"), 0);
  EXPECT_EQ(raw.Number("select count(*) from page_order where page_id=5"), 0);
  EXPECT_EQ(raw.Number("select count(*) from meta_data where page_id=5"), 1);
}

TEST_F(SketchbookStore, OrphanedPageKeepsItsId) {
  // A page stored whose order row never reached the file must not have its
  // id given to the next page, which would overwrite it.
  Store store;
  store.CreateBook(book.wstring(), params);
  bwtest::CanvasPtr page = Page();
  ASSERT_TRUE(store.SavePageImage(page.get(), TVXStringUTF8("4"), false));
  EXPECT_EQ(store.NextPageId().UTF8String(), "5");
}

TEST_F(SketchbookStore, FilesThatAreNoBookMakeWayForANewOne) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a database without meta_data",
       [](const fs::path& p) {
         Raw raw(p);
         raw.Exec(
             "create table book_params( revision decimal ); create table page_order( page_id "
             "decimal ); create table image_data( page_id decimal );");
       }},
      {"a file that is no database",
       [](const fs::path& p) { bwtest::WriteFileBytes(p, std::string(2048, 'z')); }},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.make(book);
    const std::string before = bwtest::ReadFileBytes(book);
    Store store;
    store.CreateBook(book.wstring(), params);
    EXPECT_TRUE(store.IsOpen()) << c.what;
    EXPECT_EQ(bwtest::ReadFileBytes(book.string() + ".invalid"), before) << c.what;
    Raw raw(book);
    EXPECT_EQ(raw.Number("select count(*) from book_params"), 1) << c.what;
  }
}

TEST_F(SketchbookStore, BookInUseIsLeftAloneAndToldAsInUse) {
  { Store().CreateBook(book.wstring(), params); }
  // Another instance of the program holds the book.
  Store first;
  first.CreateBook(book.wstring(), params);
  Store second;
  try {
    second.CreateBook(book.wstring(), params);
    ADD_FAILURE() << "a second instance opened the book";
  } catch (const sp::CppSQLite3Exception& e) {
    EXPECT_EQ(sp::classify_storage_failure(e.ErrorCode()), sp::StorageFailure::kInUse);
  }
  first.CloseBook();
  // Another program holds SQLite's own lock: still no rename.
  Raw raw(book);
  ASSERT_EQ(raw.Exec("begin exclusive;"), SQLITE_OK);
  Store third;
  EXPECT_THROW(third.CreateBook(book.wstring(), params), sp::CppSQLite3Exception);
  EXPECT_FALSE(fs::exists(book.string() + ".invalid"));
  raw.Exec("rollback;");
  EXPECT_EQ(raw.Number("select count(*) from book_params"), 1);
}

TEST_F(SketchbookStore, FailedStoreKeepsThePageChangedAndIsTold) {
  Store store;
  store.CreateBook(book.wstring(), params);
  bwtest::CanvasPtr page = Page();
  store.SetCurrentPageId(TVXStringUTF8("1"));
  page->change_marker.changed = 1;
  {
    Raw raw(book);
    ASSERT_EQ(raw.Exec("begin exclusive;"), SQLITE_OK);
    EXPECT_FALSE(store.SavePageImage(page.get(), TVXStringUTF8(), false));
    EXPECT_EQ(page->change_marker.changed, 1);
    EXPECT_FALSE(store.SaveBookParams());
    // One message for the run of failures.
    EXPECT_EQ(store.TakeWarnings(), (std::vector<std::string>{"Message Boxes|Sketchbook In Use"}));
    raw.Exec("rollback;");
  }
  EXPECT_TRUE(store.SavePageImage(page.get(), TVXStringUTF8(), false));
  EXPECT_EQ(page->change_marker.changed, 0);
  EXPECT_TRUE(store.TakeWarnings().empty());
}

TEST_F(SketchbookStore, CopyIsAWholeBook) {
  Store store;
  store.CreateBook(book.wstring(), params);
  bwtest::CanvasPtr page = Page();
  AddPage(store, page.get(), "1");
  ASSERT_TRUE(store.SaveBookParams());
  const fs::path copy = folder / "Copy.sktp";
  ASSERT_TRUE(store.SaveCopyAs(copy.wstring()));
  EXPECT_FALSE(store.SaveCopyAs(book.wstring()));  // never over itself
  store.CloseBook();
  Store other;
  other.CreateBook(copy.wstring(), params);
  EXPECT_EQ(page_order(other), (std::vector<std::string>{"1"}));
  sp::PageRead outcome = sp::PageRead::kMissing;
  bwtest::CanvasPtr read(other.ReadPageDocument(TVXStringUTF8("1"), &outcome));
  EXPECT_EQ(outcome, sp::PageRead::kRead);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->width, 32);
  EXPECT_EQ(read->file_name.UTF8String(), "1");
}

}  // namespace
}  // namespace sketchbook_store_test

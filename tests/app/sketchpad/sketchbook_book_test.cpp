// The application's Sketch Pad book: start-up, page navigation through its
// commands, the published page sources, the page titles, pages that cannot
// be read, and the data of the new-page and new-book dialogs.
#include "app/sketchpad/Sketchbook.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/formats/formats_wiring.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/sketchpad/SketchPadPages.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "app/sketchpad/sketchpad_wiring.h"
#include "app/windows/windows_wiring.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

namespace sketchbook_book_test {
namespace {

namespace sp = Quarn::Brushwerk::Scriblo;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;

int64_t number(const fs::path& book, const std::string& sql) {
  sqlite3* raw = nullptr;
  sqlite3_open(book.c_str(), &raw);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr);
  int64_t n = -1;
  if (s != nullptr && sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(raw);
  return n;
}

std::string ids(sp::Sketchbook& book) {
  std::string out;
  for (int32_t i = 0; i < book.PageCount(); ++i) out += book.GetPageKey(i).UTF8String() + " ";
  return out;
}

class SketchbookBook : public ::testing::Test {
 protected:
  void SetUp() override {
    install_formats_services();
    folder = bwtest::FreshDir("books");
    path = folder / ("Pages" + WStringToUTF8(sp::BookExtension()));
    sp::MostRecentBookPreference().SetValue(path.wstring());
  }
  fs::path folder;
  fs::path path;
};

TEST_F(SketchbookBook, PagesAreAddedShownAndRemoved) {
  ASSERT_TRUE(sp::InitSketchPad(1));
  sp::Sketchbook& book = sp::Sketchbook::GetInstance();
  EXPECT_EQ(ids(book), "1 ");
  ASSERT_NE(book.CurrentPicture(), nullptr);
  EXPECT_EQ(get_current_picture(), book.CurrentPicture());
  EXPECT_EQ(book.CurrentPicture()->width, book.Params().width);
  db::IDataSource* flag = db::GetDataSourceCollection()->Find(db::kSourceMoreThanOneSketchbookPage);
  auto* more = dynamic_cast<db::DataSource<bool>*>(flag);
  ASSERT_NE(more, nullptr);
  EXPECT_FALSE(more->GetValue());

  ASSERT_TRUE(sp::NewPage(true, true));
  EXPECT_TRUE(more->GetValue());
  ASSERT_TRUE(sp::NewPage(true, true));
  EXPECT_EQ(ids(book), "1 2 3 ");
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "3");
  // One page window at a time.
  EXPECT_EQ(bw::views::open_document_count(), 1);
  EXPECT_EQ(sp::Sketchbook::PageTitle(book, TVXStringUTF8("3")), L"Pages - Page 3");

  // Removing the last page shows the one before it.
  sp::RemoveCurrentPage(false);
  EXPECT_EQ(ids(book), "1 2 ");
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "2");
  EXPECT_EQ(book.CurrentPicture()->file_name.UTF8String(), "2");
  sp::GoToAdjacentPage(false);
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "1");
  sp::RemoveCurrentPage(false);
  EXPECT_EQ(ids(book), "2 ");
  EXPECT_FALSE(more->GetValue());
  sp::RemoveCurrentPage(false);  // the only page stays
  EXPECT_EQ(ids(book), "2 ");

  sp::SaveCurrentSketchPage(false);
  sp::ShutdownSketchPad();
  sp::Sketchbook::DestroyInstance();
  EXPECT_EQ(number(path, "select count(*) from page_order"), 1);
  EXPECT_EQ(number(path, "select cur_page from book_params"), 2);
  EXPECT_EQ(number(path, "select count(*) from image_data"), 1);
  EXPECT_EQ(number(path, "select count(*) from meta_data"), 3);
}

TEST_F(SketchbookBook, StartWithABookThatHasPagesPublishesEverything) {
  ASSERT_TRUE(sp::InitSketchPad(1));
  ASSERT_TRUE(sp::NewPage(true, true));
  sp::SaveCurrentSketchPage(false);
  sp::ShutdownSketchPad();
  sp::Sketchbook::DestroyInstance();
  sp::SketchPageMoreThanOne::Destroy();

  ASSERT_TRUE(sp::InitSketchPad(1));
  sp::Sketchbook& book = sp::Sketchbook::GetInstance();
  EXPECT_EQ(ids(book), "1 2 ");
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "2");
  ASSERT_NE(book.CurrentPicture(), nullptr);  // the current page is shown
  EXPECT_NE(book.NavigationResponder(), nullptr);
  db::DataSourceRegistry* registry = db::GetDataSourceCollection();
  EXPECT_EQ(registry->Find(db::kSourceSketchbookThumbnailsImageSource),
            static_cast<db::INamedDataSource*>(&book.Pages()));
  EXPECT_EQ(registry->Find(db::kSourceCurrentSketchbookPage),
            static_cast<db::INamedDataSource*>(&book.CurrentPage()));
  auto* more =
      dynamic_cast<db::DataSource<bool>*>(registry->Find(db::kSourceMoreThanOneSketchbookPage));
  ASSERT_NE(more, nullptr);
  EXPECT_TRUE(more->GetValue());

  // A click on the page shown stores it and shows it again.
  canvas* shown = book.CurrentPicture();
  book.NavigationResponder()->Navigate(L"2");
  EXPECT_EQ(book.CurrentPicture(), shown);
  EXPECT_EQ(ids(book), "1 2 ");
  book.NavigationResponder()->Navigate(L"1");
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "1");
}

TEST_F(SketchbookBook, PageThatCannotBeReadIsNeverReplaced) {
  ASSERT_TRUE(sp::InitSketchPad(1));
  ASSERT_TRUE(sp::NewPage(true, true));
  sp::Sketchbook& book = sp::Sketchbook::GetInstance();
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  ASSERT_EQ(sqlite3_exec(raw, "update image_data set riff_blob=x'0102030405' where page_id=1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  EXPECT_FALSE(book.SwitchToPage(TVXStringUTF8("1")));
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "2");
  EXPECT_NE(book.CurrentPicture(), nullptr);
  EXPECT_EQ(number(path, "select length(riff_blob) from image_data where page_id=1"), 5);
  const std::vector<std::string> told = book.TakeWarnings();
  EXPECT_NE(std::find(told.begin(), told.end(), "Message Boxes|Sketchbook Page Unreadable"),
            told.end());
}

TEST_F(SketchbookBook, ABookInUseEndsTheStartWithoutTakingItsPlace) {
  sp::Sketchbook other(path.wstring());  // another instance holds the book
  EXPECT_FALSE(sp::InitSketchPad(1));
  EXPECT_FALSE(sp::Sketchbook::GetInstance().IsOpen());
  EXPECT_FALSE(fs::exists(path.string() + ".invalid"));
  EXPECT_EQ(number(path, "select count(*) from book_params"), 1);
}

TEST_F(SketchbookBook, EveryPageBecomesAPageOfThePdf) {
  ASSERT_TRUE(sp::InitSketchPad(1));
  ASSERT_TRUE(sp::NewPage(true, true));
  ASSERT_TRUE(sp::NewPage(true, true));
  const fs::path pdf = folder / "Pages.pdf";
  ASSERT_TRUE(sp::VisitAllPages(pdf.wstring()));
  const std::string bytes = bwtest::ReadFileBytes(pdf);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  size_t pages = 0;
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos;
       at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 3u);
  // A page that cannot be read leaves the file as it was.
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  sqlite3_exec(raw, "update image_data set riff_blob=x'0102' where page_id=1;", nullptr, nullptr,
               nullptr);
  sqlite3_close(raw);
  EXPECT_FALSE(sp::VisitAllPages(pdf.wstring()));
  EXPECT_EQ(bwtest::ReadFileBytes(pdf), bytes);
}

TEST_F(SketchbookBook, ClosingAChangedPageStoresItWithoutAQuestion) {
  install_sketchpad_services();
  ASSERT_TRUE(sp::InitSketchPad(1));
  sp::Sketchbook& book = sp::Sketchbook::GetInstance();
  canvas* page = book.CurrentPicture();
  ASSERT_NE(page, nullptr);
  page->resolution = 300.0f;
  page->change_marker.changed = 1;
  // Without a user the save question would answer Save and find no dialog
  // for a name, keeping the window open.
  EXPECT_TRUE(bw::views::close_document(page, true));
  EXPECT_EQ(book.CurrentPicture(), nullptr);
  EXPECT_EQ(number(path, "select resolution from meta_data where page_id=1"), 300);
}

TEST_F(SketchbookBook, BookPathsTakeTheExtensionOnce) {
  const std::wstring ext = sp::BookExtension();
  EXPECT_EQ(ext, L".sktp");
  EXPECT_EQ(sp::NormaliseBookPath(L"/a/Book"), L"/a/Book" + ext);
  EXPECT_EQ(sp::NormaliseBookPath(L"/a/Book" + ext), L"/a/Book" + ext);
  EXPECT_EQ(sp::NormaliseBookPath(L"/a/Book" + ext + ext), L"/a/Book" + ext + ext);
  bwtest::WriteFileBytes(folder / "Other.txt", "x");
  EXPECT_FALSE(sp::IsSketchbookFile((folder / "Other.txt").wstring()));
  EXPECT_FALSE(sp::IsSketchbookFile((folder / "Missing.sktp").wstring()));
  ASSERT_TRUE(sp::InitSketchPad(1));
  EXPECT_TRUE(sp::IsSketchbookFile(path.wstring()));
  // Opening the open book changes nothing.
  sp::Sketchbook& book = sp::Sketchbook::GetInstance();
  canvas* shown = book.CurrentPicture();
  sp::OpenSketchPad(path.wstring());
  EXPECT_EQ(book.CurrentPicture(), shown);
  // Another book: the page shown is stored and the other book's first page
  // is shown.
  const fs::path second = folder / ("Second" + WStringToUTF8(ext));
  { sp::Sketchbook(second.wstring()); }
  sp::OpenSketchPad(second.wstring());
  EXPECT_EQ(fs::path(WStringToUTF8(book.GetPath())), second);
  EXPECT_EQ(ids(book), "1 ");
  EXPECT_EQ(sp::MostRecentBookPreference().GetValue(), second.wstring());
}

TEST_F(SketchbookBook, NewBookDialogUnits) {
  sp::NewPageBookDialogData data(nullptr);
  data.resolution.SetValue(sp::to_fixed(300.0));
  data.width.SetValue(sp::to_fixed(1200.0));
  data.height.SetValue(sp::to_fixed(600.0));
  data.dimUnit.SetValue(sp::kDimCentimetres);
  EXPECT_EQ(data.dimFormat.GetValue(), &data.cmFormatter);
  EXPECT_NEAR(data.cmFormatter.GetMinimum(), 0.0085, 0.0001);
  EXPECT_NEAR(data.cmFormatter.GetMaximum(), 43.18, 0.01);
  // The centimetres stay; the pixels follow the resolution.
  data.resolution.SetValue(sp::to_fixed(150.0));
  EXPECT_EQ(data.WidthPixels(), 600);
  EXPECT_EQ(data.HeightPixels(), 300);
  EXPECT_NEAR(data.cmFormatter.GetMaximum(), 86.36, 0.01);
  // In pixels a resolution change keeps the pixels.
  data.dimUnit.SetValue(sp::kDimPixels);
  data.resolution.SetValue(sp::to_fixed(300.0));
  EXPECT_EQ(data.WidthPixels(), 600);
  data.resUnit.SetValue(sp::kResPerCentimetre);
  EXPECT_EQ(data.resolutionFormat.GetValue(), &data.ppcmFormatter);
}

TEST_F(SketchbookBook, NewBookNameAvoidsTakenNames) {
  const fs::path documents = WStringToUTF8(sp::DefaultSaveLocation());
  for (int i = 1; i <= 3; ++i)
    bwtest::WriteFileBytes(
        documents / ("Sketch Pad " + std::to_string(i) + WStringToUTF8(sp::BookExtension())), "x");
  {
    sp::NewPageBookDialogData data(nullptr);
    EXPECT_EQ(data.name.GetValue(), L"Sketch Pad 4");
  }
  sp::reset_sketch_pad_commands();
  sp::MostRecentBookPreference().SetValue(path.wstring());
  for (int i = 4; i <= 160; ++i)
    bwtest::WriteFileBytes(
        documents / ("Sketch Pad " + std::to_string(i) + WStringToUTF8(sp::BookExtension())), "x");
  sp::NewPageBookDialogData data(nullptr);
  // 150 tries: the last name tried stays.
  EXPECT_EQ(data.name.GetValue(), L"Sketch Pad 151");
}

}  // namespace
}  // namespace sketchbook_book_test

namespace sketchbook_dialogs_test {
namespace {

namespace sp = Quarn::Brushwerk::Scriblo;
namespace fs = std::filesystem;

void post_key(uint8_t character) {
  bw::platform::EventRecord key;
  key.what = bw::platform::kKeyDownEvent;
  key.message = character;
  bw::platform::PostEvent(key);
}

class SketchbookDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    install_formats_services();
    install_framework_services();
    install_frameworkwidgets_services();
    install_frameworkmac_services();
    install_windows_services();
    bw::platform::reset_events_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
  }
  void TearDown() override {
    bw::platform::reset_events_for_tests();
    bw::platform::reset_modal_dialogs_for_tests();
  }
};

TEST_F(SketchbookDialogs, NewBookAndNewPageRunTheirLayouts) {
  post_key(13);
  ASSERT_TRUE(sp::NewSketchbook());
  sp::Sketchbook& book = sp::Sketchbook::GetInstance();
  const fs::path made = fs::path(WStringToUTF8(sp::DefaultSaveLocation())) /
                        ("Sketch Pad 1" + WStringToUTF8(sp::BookExtension()));
  EXPECT_EQ(fs::path(WStringToUTF8(book.GetPath())), made);
  EXPECT_TRUE(fs::is_regular_file(made));
  EXPECT_EQ(book.PageCount(), 1);
  ASSERT_NE(book.CurrentPicture(), nullptr);
  EXPECT_EQ(sp::MostRecentBookPreference().GetValue(), made.wstring());

  post_key(13);
  EXPECT_TRUE(sp::NewPage(false, false));  // before the current page
  EXPECT_EQ(book.GetPageKey(0).UTF8String(), "2");
  EXPECT_EQ(book.CurrentPageId().UTF8String(), "2");
  post_key(27);
  EXPECT_FALSE(sp::NewPage(true, false));
  EXPECT_EQ(book.PageCount(), 2);
}

}  // namespace
}  // namespace sketchbook_dialogs_test

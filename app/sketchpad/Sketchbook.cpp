#include "app/sketchpad/Sketchbook.h"

#include <utility>

#include "app/databinding/DataListener.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/StringTables.h"
#include "app/sketchpad/SketchPadPages.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "app/views/ScreenGeometry.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Scriblo {

namespace sketchbook_detail {

std::unique_ptr<Sketchbook>& instance() {
  static std::unique_ptr<Sketchbook> book;
  return book;
}

// Leaves the flag as it was on every way out.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = was_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace sketchbook_detail

using namespace sketchbook_detail;

// Any change of the page list (added, removed, reordered) stores the book.
class Sketchbook::SketchbookListBinding : public DataBinding::IDataListener {
 public:
  explicit SketchbookListBinding(Sketchbook* book) : book_(book) {}
  void OnDataChanged(DataBinding::IDataSource* /*source*/) override {
    if (book_->in_save_ || book_->closing_) return;
    book_->SaveCurrentPage(true);
  }

 private:
  Sketchbook* book_;
};

const std::wstring& BookExtension() {
  static const std::wstring extension = [] {
    std::wstring forms =
        Utility::GetTableString(GetStringTables(), "ZAR File Type Extension|1397445712");
    const size_t bar = forms.find(L'|');
    if (bar != std::wstring::npos) forms.resize(bar);
    return L"." + forms;
  }();
  return extension;
}

Sketchbook::Sketchbook()
    : SketchbookSQLiteIO(BookExtension(), true),
      binding_(std::make_unique<SketchbookListBinding>(this)) {
  // The binding's first notice arrives while the book is built: it stores
  // nothing.
  closing_ = true;
  Pages().AddListener(binding_.get(), true);
  closing_ = false;
}

Sketchbook::Sketchbook(const std::wstring& path) : SketchbookSQLiteIO(BookExtension(), false) {
  CreateBook(path, DefaultBookParams());
}

Sketchbook::~Sketchbook() {
  closing_ = true;
  responder_.reset();
  if (binding_ != nullptr) Pages().RemoveListener(binding_.get());
  if (IsOpen() && binding_ != nullptr) {
    SetCurrentPicture(nullptr);
    SaveCurrentPage(true);
  }
  CloseBook();
}

Sketchbook& Sketchbook::GetInstance() {
  std::unique_ptr<Sketchbook>& book = instance();
  if (book == nullptr) {
    book = std::make_unique<Sketchbook>();
    OpenMostRecentBook();
  }
  return *book;
}

Sketchbook* Sketchbook::ExistingInstance() {
  return instance().get();
}

void Sketchbook::DestroyInstance() {
  instance().reset();
}

SketchbookParams Sketchbook::DefaultBookParams() {
  static const SketchbookParams params = [] {
    SketchbookParams p;
    ScreenGeometry& screens = GetScreenGeometry();
    const DisplayRecord display = screens.DisplayForCurrentDocument();
    const int32_t width = int32_t(display.bounds.right) - display.bounds.left;
    const int32_t height = int32_t(display.bounds.bottom) - display.bounds.top;
    p.width = int16_t(width * 3 / 4);
    p.height = int16_t(height * 3 / 4);
    const float resolution = screens.Resolution(screens.DisplayIndexForRect(display.bounds));
    p.resolution = resolution > 0.0f ? double(resolution) : 72.0;
    // A display that reports no size gives the smallest page the new-page
    // dialog allows.
    if (p.width < 1) p.width = 800;
    if (p.height < 1) p.height = 600;
    return p;
  }();
  return params;
}

std::wstring Sketchbook::PageTitle(const SketchbookSQLiteIO& book, const TVXStringUTF8& pageId) {
  std::wstring title =
      Utility::GetTableString(GetStringTables(), "Sketchbook Strings|Default_Pagename_Format");
  title = replace_all_text(title, L"{0}", book.GetName());
  const int32_t index = book.PageIndex(pageId);
  if (index >= 0) title = replace_all_text(title, L"{1}", std::to_wstring(index + 1));
  return title;
}

std::wstring Sketchbook::GetName(const std::wstring& key) {
  return PageTitle(*this, TVXStringUTF8(key));
}

void Sketchbook::SetNavigationResponder(std::unique_ptr<SketchbookNavigationResponder> responder) {
  responder_ = std::move(responder);
}

bool Sketchbook::SaveCurrentPage(bool notify) {
  if (!IsOpen()) return false;
  FlagGuard guard(in_save_);
  const bool params = SaveBookParams();
  const bool page = SavePageImage(current_picture_, TVXStringUTF8(), notify);
  return params && page;
}

canvas* Sketchbook::LoadOrCreatePage(const TVXStringUTF8& pageId, bool* windowNeeded) {
  *windowNeeded = false;
  canvas* before = get_current_picture();
  PageRead outcome = PageRead::kMissing;
  canvas* document = ReadPageDocument(pageId, &outcome);
  if (document != nullptr) {
    *windowNeeded = true;
    return document;
  }
  if (outcome == PageRead::kUnreadable) {
    // The stored bytes are the page's only copy: it is not replaced by a
    // blank page, and stays in the book for a later version to read.
    Tell("Message Boxes|Sketchbook Page Unreadable");
    return nullptr;
  }
  if (outcome == PageRead::kFailed) return nullptr;
  canvas* now = get_current_picture();
  if (now != nullptr && now != before) return now;
  NewDocumentSettings settings;
  settings.width = Params().width;
  settings.height = Params().height;
  settings.resolution = Params().resolution;
  canvas* blank = bw::views::new_document(settings, current_paper_colour(), std::string());
  if (blank == nullptr) return nullptr;
  SavePageImage(blank, pageId, true);
  *windowNeeded = true;
  return blank;
}

void Sketchbook::OpenPageWindow(canvas* picture) {
  if (picture == nullptr) return;
  picture->sketchbook_page_name = TVXStringUTF8(PageTitle(*this, picture->file_name));
  bw::views::open_document_window(picture, nullptr);
}

void Sketchbook::RetitlePageWindow() {
  if (current_picture_ == nullptr) return;
  current_picture_->sketchbook_page_name =
      TVXStringUTF8(PageTitle(*this, current_picture_->file_name));
  bw::views::refresh_document_title(current_picture_);
}

bool Sketchbook::SetCurrentPicture(canvas* picture) {
  if (picture == current_picture_) return true;
  canvas* old = current_picture_;
  if (old != nullptr) {
    // A page whose store failed keeps its window: closing it would lose it.
    if (old->change_marker.changed != 0 && !SavePageImage(old, TVXStringUTF8(), false))
      return false;
    current_picture_ = nullptr;
    bw::views::close_document(old, false);
  }
  current_picture_ = picture;
  return true;
}

void Sketchbook::PageWindowClosing(canvas* document) {
  if (document == nullptr || document != current_picture_) return;
  SavePageImage(document, TVXStringUTF8(), true);
  current_picture_ = nullptr;
}

bool Sketchbook::SwitchToPage(const TVXStringUTF8& pageId) {
  if (current_picture_ != nullptr && current_picture_->change_marker.changed != 0 &&
      !SavePageImage(current_picture_, TVXStringUTF8(), true))
    return false;
  bool windowNeeded = false;
  canvas* picture = nullptr;
  if (current_picture_ != nullptr && page_key(current_picture_->file_name) == page_key(pageId)) {
    picture = current_picture_;  // the page shown: shown again
  } else {
    picture = LoadOrCreatePage(pageId, &windowNeeded);
  }
  if (picture == nullptr) return false;
  if (picture != current_picture_ && !SetCurrentPicture(nullptr)) {
    if (windowNeeded) release_picture(picture);
    return false;
  }
  SetCurrentPageId(pageId);
  if (PageIndex(pageId) < 0) {
    PagePromises pages = Pages().GetValue();
    pages.emplace_back(page_key(pageId), this);
    Pages().SetValue(pages);
  }
  if (windowNeeded) OpenPageWindow(picture);
  SetCurrentPicture(picture);
  if (windowNeeded) RetitlePageWindow();
  SaveCurrentPage(true);
  return true;
}

void Sketchbook::AddDocumentAsPage(canvas* picture) {
  SavePageImage(current_picture_, TVXStringUTF8(), true);
  if (picture == nullptr) return;
  TVXStringUTF8 id;
  try {
    id = NextPageId();
  } catch (const CppSQLite3Exception& e) {
    Warn(e);
    release_picture(picture);
    return;
  }
  SavePageImage(picture, id, true);
  if (!SetCurrentPicture(nullptr)) {
    // The page is stored; it is added to the list but not shown.
    PagePromises pages = Pages().GetValue();
    pages.emplace_back(page_key(id), this);
    Pages().SetValue(pages);
    release_picture(picture);
    return;
  }
  PagePromises pages = Pages().GetValue();
  const int32_t at = PageIndex(CurrentPageId());
  if (at >= 0) {
    pages.insert(pages.begin() + at + 1, Utility::NativePicturePromise(page_key(id), this));
  } else {
    pages.emplace_back(page_key(id), this);
  }
  SetCurrentPageId(id);
  Pages().SetValue(pages);
  OpenPageWindow(picture);
  SetCurrentPicture(picture);
  RetitlePageWindow();
  SaveCurrentPage(true);
}

void Sketchbook::AddPageForDocument(const std::string* path) {
  if (PageCount() == 0) {
    if (path != nullptr && !path->empty()) pending_.push_back(*path);
    return;
  }
  std::string chosen;
  canvas* document = bw::fileio::open_document_for_command(
      path != nullptr ? *path : std::string(), DocumentOpenOptions{},
      path == nullptr || path->empty(), nullptr, &chosen);
  if (document == nullptr) return;
  AddDocumentAsPage(document);
}

void Sketchbook::FlushPendingDocuments() {
  if (PageCount() == 0) return;
  const std::vector<std::string> queued = std::exchange(pending_, {});
  for (const std::string& path : queued) AddPageForDocument(&path);
}

void Sketchbook::CopyFromBook(Sketchbook& other) {
  SetCurrentPicture(nullptr);
  FlagGuard guard(in_save_);
  CopyFrom(other);
}

}  // namespace Quarn::Brushwerk::Scriblo

#include "app/sketchpad/SketchbookCommands.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/databinding/DataSourceRegistry.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentPreview.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/RecentDocuments.h"
#include "app/services/MessageBoxes.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/sketchpad/SketchPadPages.h"
#include "app/sketchpad/Sketchbook.h"
#include "app/windows/Dialog.h"
#include "foundation/TextEncoding.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"

namespace Quarn::Brushwerk::Scriblo {

namespace sketch_pad_commands_detail {

constexpr uint32_t kBookFileType = 0x534B5450;     // 'SKTP'
constexpr uint32_t kPdfBookFileType = 0x70706466;  // 'ppdf'
constexpr const char* kNewPageDialog = "New Page Dialog";
constexpr const char* kNewSketchPadDialog = "New Sketch Pad Dialog";

struct CommandState {
  int32_t next_default_name = 1;
  std::wstring save_location;
  std::unique_ptr<DataBinding::DataSource<std::wstring>> most_recent;
};
CommandState& state() {
  static CommandState s;
  return s;
}

std::wstring table_text(const char* key) {
  return Utility::GetTableString(GetStringTables(), key);
}

bool is_regular_file(const std::wstring& path) {
  struct stat st {};
  return ::stat(WStringToUTF8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void alert(const char* key) {
  ShowAlertByKey(std::string("Message Boxes|") + key, kMessageBoxInfo);
}

void record_recent(Sketchbook& book) {
  if (!IsSketchbookFile(book.GetPath())) return;
  bw::views::add_recent(WStringToUTF8(book.GetPath()), WStringToUTF8(BookFileName()), "");
}

// The temporary book at `path`, taken over by the application's book; false
// when it cannot be opened (the application's book stays on its own).
bool move_to_book(const std::wstring& path, const SketchbookParams* params) {
  Sketchbook& book = Sketchbook::GetInstance();
  std::unique_ptr<Sketchbook> other;
  try {
    other = std::make_unique<Sketchbook>(path);
  } catch (const CppSQLite3Exception& e) {
    std::fprintf(stderr, "brushwerk: %s: %s\n", WStringToUTF8(path).c_str(), e.ErrorMessage());
    book.Tell(storage_failure_key(classify_storage_failure(e.ErrorCode())));
    return false;
  }
  if (params != nullptr) other->Params() = *params;
  other->CloseBook();
  try {
    book.CopyFromBook(*other);
  } catch (const CppSQLite3Exception& e) {
    book.Tell(storage_failure_key(classify_storage_failure(e.ErrorCode())));
    return false;
  }
  book.RefreshAllPreviews();
  book.SwitchToPage(book.CurrentPageId());
  book.SaveCurrentPage(true);
  return true;
}

cairo_status_t append_pdf_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// One PDF page of the document at its own size (points from its
// resolution), its flattened picture drawn at full resolution.
bool add_pdf_page(cairo_surface_t* pdf, canvas* document) {
  const int32_t w = document->width, h = document->height;
  if (w <= 0 || h <= 0) return false;
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFFFFFFFu);
  bw::fileio::composite_document_reduced(
      document, QDRect{0, 0, int16_t(h), int16_t(w)},
      bw::fileio::PreviewPixelMap{pixels.data(), w, int16_t(h), int16_t(w)}, 1 << 16);
  // The composite's pixels are 0xAARRGGBB words: cairo's RGB24 reads the
  // same words and ignores the top byte.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, w, h, w * 4);
  const double ppi = document->resolution > 0.0f ? double(document->resolution) : 72.0;
  const double scale = 72.0 / ppi;
  cairo_pdf_surface_set_size(pdf, w * scale, h * scale);
  cairo_t* cr = cairo_create(pdf);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  return ok;
}

// Publishes the book's sources and follows its page list.
void register_book(Sketchbook& book) {
  if (book.NavigationResponder() == nullptr)
    book.SetNavigationResponder(std::make_unique<SketchbookNavigationResponder>(&book));
  book.Pages().AddSecondaryListener(&SketchPageMoreThanOne::Instance(), true);
}

}  // namespace sketch_pad_commands_detail

using namespace sketch_pad_commands_detail;

DataBinding::DataSource<std::wstring>& MostRecentBookPreference() {
  CommandState& s = state();
  if (s.most_recent == nullptr)
    s.most_recent =
        std::make_unique<DataBinding::DataSource<std::wstring>>("Sketchbook-MRU-URL", L"", true);
  return *s.most_recent;
}

void reset_sketch_pad_commands() {
  CommandState& s = state();
  s.next_default_name = 1;
  s.save_location.clear();
  s.most_recent.reset();
}

void show_sketchbook_warnings(Sketchbook& book) {
  for (const std::string& key : book.TakeWarnings()) ShowAlertByKey(key, kMessageBoxInfo);
}

std::wstring BookFileName() {
  Sketchbook* book = Sketchbook::ExistingInstance();
  return (book != nullptr ? book->GetName() : std::wstring()) + BookExtension();
}

bool IsSketchbookFile(const std::wstring& path) {
  if (path.empty() || !is_regular_file(path)) return false;
  const size_t slash = path.rfind(L'/');
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
  return path.substr(dot) == BookExtension();
}

std::wstring NormaliseBookPath(const std::wstring& path) {
  const std::wstring& extension = BookExtension();
  std::wstring base = path;
  if (base.size() >= extension.size() &&
      base.compare(base.size() - extension.size(), extension.size(), extension) == 0)
    base.resize(base.size() - extension.size());
  return base + extension;
}

std::wstring DefaultSketchbookName(bool advance) {
  CommandState& s = state();
  std::wstring name = replace_all_text(table_text("Sketchbook Strings|Default_Sketchbook_Format"),
                                       L"{0}", std::to_wstring(s.next_default_name));
  if (advance) ++s.next_default_name;
  return name;
}

std::wstring DefaultSaveLocation() {
  CommandState& s = state();
  if (s.save_location.empty()) {
    const std::string documents = bw::platform::DocumentsDir();
    ::mkdir(documents.c_str(), 0700);
    s.save_location = UTF8ToWString(documents) + L"/";
  }
  return s.save_location;
}

// ---- Start and end -----------------------------------------------------------

bool SwitchToCurrentPage() {
  Sketchbook& book = Sketchbook::GetInstance();
  return book.SwitchToPage(book.CurrentPageId());
}

bool InitSketchPad(int16_t mode) {
  set_progress_cancel_checking(false);
  Sketchbook& book = Sketchbook::GetInstance();
  // Registered whatever the book holds: the page list, its thumbnails and
  // the page switch need them even when the most recent book has pages.
  register_book(book);
  // The book's first use opened the most recent book (or asked for one):
  // a book that is not open now could not be had, and is not asked again.
  bool ok = true;
  switch (mode) {
    case kAtLaunchNewBook:
      if (!NewSketchbook()) ok = book.IsOpen() && SwitchToCurrentPage();
      break;
    case kAtLaunchNewPage:
      ok = book.IsOpen();
      if (ok && !NewPage(true, false)) SwitchToCurrentPage();
      break;
    case kAtLaunchOpenedFile:
      break;
    default:
      ok = book.IsOpen() && SwitchToCurrentPage();
      break;
  }
  show_sketchbook_warnings(book);
  set_progress_cancel_checking(true);
  return ok;
}

void SaveCurrentSketchPage(bool notify) {
  Sketchbook* book = Sketchbook::ExistingInstance();
  if (book == nullptr) return;
  book->SaveCurrentPage(notify);
  show_sketchbook_warnings(*book);
}

void ShutdownSketchPad() {
  Sketchbook* book = Sketchbook::ExistingInstance();
  if (book == nullptr) return;
  record_recent(*book);
  book->SetCurrentPicture(nullptr);
  MostRecentBookPreference().SetValue(book->GetPath());
  book->SetNavigationResponder(nullptr);
  book->ReleaseAll();
}

void FlushPendingDocuments() {
  Sketchbook* book = Sketchbook::ExistingInstance();
  if (book == nullptr) return;
  book->FlushPendingDocuments();
  show_sketchbook_warnings(*book);
}

// ---- Books -------------------------------------------------------------------

bool OpenMostRecentBook() {
  Sketchbook& book = Sketchbook::GetInstance();
  std::wstring path = MostRecentBookPreference().GetValue();
  if (path.empty()) path = DefaultSaveLocation() + DefaultSketchbookName(true) + BookExtension();
  try {
    book.CreateBook(path, Sketchbook::DefaultBookParams());
    return true;
  } catch (const CppSQLite3Exception& e) {
    std::fprintf(stderr, "brushwerk: %s: %s\n", WStringToUTF8(path).c_str(), e.ErrorMessage());
    alert(classify_storage_failure(e.ErrorCode()) == StorageFailure::kInUse
              ? "Sketchbook In Use"
              : "Cannot find MRU Sketch Pad");
  }
  return ChooseAndOpenBook();
}

bool ChooseAndOpenBook() {
  bw::fileio::OpenDialogSetup setup;
  setup.title = WStringToUTF8(table_text("SaveOpen Dialog|Open Book Title"));
  setup.types = {kBookFileType};
  setup.file_type = kBookFileType;
  setup.folder = WStringToUTF8(bw::fileio::SketchbookOpenLocation().GetPath());
  setup.location_key = bw::fileio::SketchbookOpenLocation().GetKey();
  std::vector<std::string> paths;
  if (bw::fileio::run_open_dialog(setup, &paths) != bw::platform::FileDialogOutcome::kChosen ||
      paths.empty())
    return false;
  bw::fileio::SketchbookOpenLocation().SetPath(
      UTF8ToWString(bw::platform::FolderOfPath(paths.front())));
  OpenSketchPad(UTF8ToWString(paths.front()));
  return Sketchbook::GetInstance().IsOpen();
}

void OpenSketchPad(const std::wstring& path) {
  if (!IsSketchbookFile(path)) {
    alert("Sketchpad Not Found");
    return;
  }
  MostRecentBookPreference().SetValue(path);
  const std::wstring normal = NormaliseBookPath(path);
  Sketchbook& book = Sketchbook::GetInstance();
  if (book.IsOpen() && normal == book.GetPath()) return;
  if (book.IsOpen() && IsSketchbookFile(book.GetPath())) {
    book.SaveCurrentPage(true);
    record_recent(book);
  }
  move_to_book(normal, nullptr);
  show_sketchbook_warnings(book);
}

bool NewSketchbook() {
  NewPageBookDialogData data(nullptr);
  for (;;) {
    const std::wstring remembered = data.saveLocation.GetValue();
    if (Framework::RunDialogLayout(kNewSketchPadDialog) != Framework::DialogLayoutResult::kAccepted)
      return false;
    Sketchbook& book = Sketchbook::GetInstance();
    if (book.IsOpen()) book.SaveCurrentPage(true);
    std::wstring folder = data.saveLocation.GetValue();
    if (!folder.empty() && folder.back() != L'/') folder += L'/';
    const std::wstring path = NormaliseBookPath(folder + data.name.GetValue());
    if (book.IsOpen()) record_recent(book);
    SketchbookParams params;
    params.width = data.WidthPixels();
    params.height = data.HeightPixels();
    params.dim_unit = data.dimUnit.GetValue();
    params.res_unit = data.resUnit.GetValue();
    params.resolution = data.ResolutionPpi();
    // Only a place where no file is yet takes a new book.
    if (!is_regular_file(path) && move_to_book(path, &params)) {
      MostRecentBookPreference().SetValue(path);
      show_sketchbook_warnings(book);
      return true;
    }
    book.TakeWarnings();
    alert("Sketchpad Location Is Not Valid");
    data.saveLocation.SetValue(remembered);
  }
}

bool SaveBookAs(const std::wstring& path) {
  Sketchbook& book = Sketchbook::GetInstance();
  book.SaveCurrentPage(true);
  const std::wstring target = NormaliseBookPath(path);
  bool ok = book.SaveCopyAs(target);
  if (ok) ok = move_to_book(target, nullptr);
  if (ok) {
    MostRecentBookPreference().SetValue(target);
    record_recent(book);
  } else {
    book.Tell("Message Boxes|Sketchbook Not Stored");
  }
  show_sketchbook_warnings(book);
  return ok;
}

bool VisitAllPages(const std::wstring& path) {
  namespace bp = bw::platform;
  Sketchbook& book = Sketchbook::GetInstance();
  book.SaveCurrentPage(true);
  std::vector<uint8_t> bytes;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(&append_pdf_bytes, &bytes, 72, 72);
  bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS && book.PageCount() > 0;
  for (int32_t i = 0; ok && i < book.PageCount(); ++i) {
    const TVXStringUTF8 id = book.GetPageKey(i);
    canvas* shown = book.CurrentPicture();
    const bool current = shown != nullptr && page_key(shown->file_name) == page_key(id);
    canvas* document = current ? shown : book.ReadPageDocument(id);
    ok = document != nullptr && add_pdf_page(pdf, document);
    if (!current && document != nullptr) release_picture(document);
  }
  cairo_surface_finish(pdf);
  ok = ok && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  // Written whole through a temporary beside the target, or not at all.
  std::string target;
  const std::string utf8 = WStringToUTF8(path);
  std::string temp;
  int fd = -1;
  if (ok && bp::ResolveSaveTarget(utf8, &target) == 0)
    fd = bp::CreateSaveTemporary(target, 0644, &temp);
  ok = ok && fd >= 0 && bp::SaveWriteAt(fd, bytes.data(), bytes.size(), 0);
  if (fd >= 0) ok = bp::SaveSyncAndClose(fd) == 0 && ok;
  ok = ok && bp::ReplaceWithTemporary(temp, target) == 0;
  if (!ok && !temp.empty()) ::unlink(temp.c_str());
  if (!ok) book.Tell("Message Boxes|Sketchbook Not Exported");
  show_sketchbook_warnings(book);
  return ok;
}

bool SaveBookAsWithDialog() {
  Sketchbook& book = Sketchbook::GetInstance();
  bw::fileio::SaveDialogSetup setup;
  setup.title = WStringToUTF8(table_text("SaveOpen Dialog|Save SketchBook Title"));
  setup.name = WStringToUTF8(BookFileName());
  setup.folder = WStringToUTF8(bw::fileio::SketchbookSaveAsLocation().GetPath());
  if (setup.folder.empty())
    setup.folder = bw::platform::FolderOfPath(WStringToUTF8(book.GetPath()));
  setup.location_key = bw::fileio::SketchbookSaveAsLocation().GetKey();
  setup.types = {kBookFileType, kPdfBookFileType};
  setup.file_type = kBookFileType;
  bw::fileio::SaveDialogAnswer answer;
  if (bw::fileio::run_save_dialog(setup, &answer) != bw::platform::FileDialogOutcome::kChosen ||
      answer.path.empty())
    return false;
  bw::fileio::SketchbookSaveAsLocation().SetPath(
      UTF8ToWString(bw::platform::FolderOfPath(answer.path)));
  return SaveBookAs(UTF8ToWString(answer.path));
}

// ---- Pages -------------------------------------------------------------------

bool HasMoreThanOnePage() {
  Sketchbook* book = Sketchbook::ExistingInstance();
  return book != nullptr && book->HasMoreThanOnePage();
}

bool NewPage(bool after, bool skipDialog) {
  Sketchbook& book = Sketchbook::GetInstance();
  NewPageBookDialogData data(&book);
  bool ok = skipDialog;
  if (!ok) {
    const Framework::DialogLayoutResult result = Framework::RunDialogLayout(kNewPageDialog);
    ok = result == Framework::DialogLayoutResult::kAccepted;
  }
  if (ok) {
    if (!book.SavePageImage(book.CurrentPicture(), TVXStringUTF8(), true)) {
      // The page shown could not be stored: it stays shown.
      show_sketchbook_warnings(book);
      return false;
    }
    book.Params().width = data.WidthPixels();
    book.Params().height = data.HeightPixels();
    book.Params().dim_unit = data.dimUnit.GetValue();
    book.Params().res_unit = data.resUnit.GetValue();
    book.Params().resolution = data.ResolutionPpi();
    TVXStringUTF8 id;
    try {
      id = book.NextPageId();
    } catch (const CppSQLite3Exception&) {
      show_sketchbook_warnings(book);
      return false;
    }
    bool windowNeeded = false;
    canvas* picture = book.LoadOrCreatePage(id, &windowNeeded);
    if (picture != nullptr && book.SetCurrentPicture(nullptr)) {
      PagePromises pages = book.Pages().GetValue();
      const int32_t at = book.PageIndex(book.CurrentPageId());
      const Utility::NativePicturePromise promise(page_key(id), &book);
      if (at < 0)
        pages.push_back(promise);
      else
        pages.insert(pages.begin() + at + (after ? 1 : 0), promise);
      book.SetCurrentPageId(id);
      book.Pages().SetValue(pages);
      if (windowNeeded) book.OpenPageWindow(picture);
      book.SetCurrentPicture(picture);
      if (windowNeeded) book.RetitlePageWindow();
    }
  }
  book.SaveCurrentPage(true);
  show_sketchbook_warnings(book);
  return ok;
}

void AddPageForDocument(const std::string* path) {
  Sketchbook& book = Sketchbook::GetInstance();
  book.AddPageForDocument(path);
  show_sketchbook_warnings(book);
}

void GoToAdjacentPage(bool forward) {
  Sketchbook& book = Sketchbook::GetInstance();
  book.SavePageImage(book.CurrentPicture(), TVXStringUTF8(), true);
  const int32_t at = book.PageIndex(book.CurrentPageId());
  if (at < 0) {
    book.SaveCurrentPage(true);
    show_sketchbook_warnings(book);
    return;
  }
  if (forward) {
    if (at + 1 >= book.PageCount())
      NewPage(true, false);
    else
      book.SwitchToPage(book.GetPageKey(at + 1));
  } else {
    if (at == 0)
      NewPage(false, false);
    else
      book.SwitchToPage(book.GetPageKey(at - 1));
  }
  book.SaveCurrentPage(true);
  show_sketchbook_warnings(book);
}

void DuplicatePage(canvas* picture) {
  if (picture == nullptr) return;
  Sketchbook& book = Sketchbook::GetInstance();
  book.SavePageImage(picture, TVXStringUTF8(), true);
  std::vector<uint8_t> bytes;
  canvas* copy = nullptr;
  if (bw::fileio::write_native_document_bytes(picture, &bytes))
    copy = bw::fileio::read_native_document_bytes(bytes);
  if (copy != nullptr) book.AddDocumentAsPage(copy);
  show_sketchbook_warnings(book);
}

void RemoveCurrentPage(bool ask) {
  Sketchbook& book = Sketchbook::GetInstance();
  if (book.PageCount() < 2) return;
  if (ask && ShowAlertByKey("Message Boxes|Remove Page", kMessageBoxNoYes) != 3) return;
  const TVXStringUTF8 removed = book.CurrentPageId();
  const int32_t at = book.PageIndex(removed);
  if (at < 0) return;
  const int32_t show = at + 1 < book.PageCount() ? at + 1 : at - 1;
  // The page leaving is stored first: should the removal fail, it stays.
  if (!book.SwitchToPage(book.GetPageKey(show))) {
    show_sketchbook_warnings(book);
    return;
  }
  if (book.RemovePage(removed)) {
    PagePromises pages = book.Pages().GetValue();
    pages.erase(pages.begin() + book.PageIndex(removed));
    book.Pages().SetValue(pages);
    book.RetitlePageWindow();
  }
  book.SaveCurrentPage(true);
  show_sketchbook_warnings(book);
}

void ExportCurrentPage() {
  Sketchbook& book = Sketchbook::GetInstance();
  canvas* picture = book.CurrentPicture();
  if (picture == nullptr) return;
  book.SavePageImage(picture, TVXStringUTF8(), true);
  // The page's own file state comes back after the export: it stays a page
  // of the book, not a document of the exported file.
  const bw::fileio::DocumentFileState file_state = bw::fileio::document_file_state(picture);
  const TVXStringUTF8 file_name = picture->file_name;
  const TVXStringUTF8 folder = picture->folder;
  const uint8_t changed = picture->change_marker.changed;
  picture->file_name = TVXStringUTF8(Sketchbook::PageTitle(book, book.CurrentPageId()));
  bw::fileio::document_file_state(picture).has_file = false;
  bw::fileio::save_document_as(picture);
  bw::fileio::document_file_state(picture) = file_state;
  picture->file_name = file_name;
  picture->folder = folder;
  picture->change_marker.changed = changed;
  show_sketchbook_warnings(book);
}

}  // namespace Quarn::Brushwerk::Scriblo

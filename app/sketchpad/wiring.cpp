#include "app/sketchpad/sketchpad_wiring.h"

#include <string>

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/sketchpad/SketchPadPages.h"
#include "app/sketchpad/Sketchbook.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "foundation/TextEncoding.h"

namespace sketchpad_wiring_detail {

namespace sp = Quarn::Brushwerk::Scriblo;
namespace mn = Quarn::Brushwerk::Menus;

// A page window the user closes is stored first.
void page_window_closing(canvas* document, bw::platform::WindowRef /*window*/) {
  if (sp::Sketchbook* book = sp::Sketchbook::ExistingInstance()) book->PageWindowClosing(document);
}

// A page window about to ask about its changes: the page is stored in its
// book instead, so only a page that could not be stored is asked about.
void page_window_close_asked(canvas* document) {
  sp::Sketchbook* book = sp::Sketchbook::ExistingInstance();
  if (book == nullptr || document == nullptr || document != book->CurrentPicture()) return;
  book->SavePageImage(document, TVXStringUTF8(), true);
  sp::show_sketchbook_warnings(*book);
}

}  // namespace sketchpad_wiring_detail

void install_sketchpad_services() {
  namespace spw = sketchpad_wiring_detail;
  namespace sp = Quarn::Brushwerk::Scriblo;
  namespace mn = Quarn::Brushwerk::Menus;
  sp::SketchPageMoreThanOne::Instance();
  bw::views::document_window_closing.connect(&spw::page_window_closing);
  bw::views::document_window_close_asked.connect(&spw::page_window_close_asked);
  mn::register_named_entry_point("run_new_sketch_pad_dialog", [](const mn::EntryArguments&) {
    return sp::NewSketchbook() ? 0 : mn::kEntryCancelled;
  });
  mn::register_named_entry_point("save_sketchbook_as", [](const mn::EntryArguments&) {
    return sp::SaveBookAsWithDialog() ? 0 : mn::kEntryCancelled;
  });
  mn::register_named_entry_point("go_to_adjacent_page", [](const mn::EntryArguments& a) {
    sp::GoToAdjacentPage(a.number(0, 1) != 0);
    return 0;
  });
  mn::register_named_entry_point("run_new_page_dialog", [](const mn::EntryArguments& a) {
    return sp::NewPage(a.number(0, 1) != 0, a.number(1, 0) != 0) ? 0 : mn::kEntryCancelled;
  });
  mn::register_named_entry_point("Sketchbook::AddPageForDocument", [](const mn::EntryArguments& a) {
    const std::string path = WStringToUTF8(a.text);
    sp::AddPageForDocument(path.empty() ? nullptr : &path);
    return 0;
  });
  mn::register_named_entry_point("export_current_page", [](const mn::EntryArguments&) {
    sp::ExportCurrentPage();
    return 0;
  });
  mn::register_named_entry_point("duplicate_page", [](const mn::EntryArguments& a) {
    sp::DuplicatePage(a.document != nullptr ? a.document
                                            : sp::Sketchbook::GetInstance().CurrentPicture());
    return 0;
  });
  mn::register_named_entry_point("remove_current_page", [](const mn::EntryArguments& a) {
    sp::RemoveCurrentPage(a.number(0, 1) != 0);
    return 0;
  });
  mn::register_named_entry_point("book_has_several_pages", [](const mn::EntryArguments&) {
    return sp::HasMoreThanOnePage() ? 1 : 0;
  });
  mn::register_named_entry_point("SaveCurrentSketchPage", [](const mn::EntryArguments& a) {
    sp::SaveCurrentSketchPage(a.number(0, 1) != 0);
    return 0;
  });
  mn::register_named_entry_point("sketchbook_page_count", [](const mn::EntryArguments&) {
    sp::Sketchbook* book = sp::Sketchbook::ExistingInstance();
    return book != nullptr ? book->PageCount() : 0;
  });
}

void reset_sketchpad_for_tests() {
  namespace sp = Quarn::Brushwerk::Scriblo;
  sp::Sketchbook::DestroyInstance();
  sp::SketchPageMoreThanOne::Destroy();
  sp::reset_sketch_pad_commands();
}

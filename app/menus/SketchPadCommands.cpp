#include "app/menus/SketchPadCommands.h"

#include <string>
#include <utility>

#include "app/menus/NamedEntryPoints.h"

namespace Quarn::Brushwerk::Menus {
namespace sketch_pad_commands_detail {

constexpr int16_t kModifierMask = 0x1B00;
constexpr int16_t kShiftKey = 0x0200;

constexpr const char* kNewSketchPadDialog = "run_new_sketch_pad_dialog";
constexpr const char* kSaveSketchbookAs = "save_sketchbook_as";
constexpr const char* kGoToAdjacentPage = "go_to_adjacent_page";
constexpr const char* kNewPageDialog = "run_new_page_dialog";
constexpr const char* kAddPageForDocument = "Sketchbook::AddPageForDocument";
constexpr const char* kExportCurrentPage = "export_current_page";
constexpr const char* kDuplicatePage = "duplicate_page";
constexpr const char* kRemoveCurrentPage = "remove_current_page";
constexpr const char* kBookHasSeveralPages = "book_has_several_pages";
constexpr const char* kSaveCurrentSketchPage = "SaveCurrentSketchPage";
constexpr const char* kPageCount = "sketchbook_page_count";
constexpr const char* kImageBrowser = "image_browser";
constexpr const char* kSetSketchPadBrush = "set_current_sketch_pad_brush";

constexpr SketchPadBrush kBrushes[] = {
    {"Brushes|Oil", 0},         {"Brushes|Acrylic", 1},  {"Brushes|Watercolor", 2},
    {"Brushes|Pencil", 3},      {"Brushes|Chalk", 4},    {"Brushes|Pen", 5},
    {"Brushes|Calligraphy", 6}, {"Brushes|Marker", 7},   {"Brushes|Airbrush", 8},
    {"Brushes|Eraser", 9},      {"Brushes|Blender", 10},
};

void add_sketch_entry(const char* key, const char* entry,
                      std::initializer_list<int32_t> numbers = {}) {
  std::vector<int32_t> args(numbers);
  register_command(key, [entry, args](const CommandCall&) {
    EntryArguments arguments;
    arguments.numbers = args;
    run_named_entry_point(entry, arguments);
  });
}

}  // namespace sketch_pad_commands_detail

using namespace sketch_pad_commands_detail;

std::span<const SketchPadBrush> sketch_pad_brushes() {
  return kBrushes;
}

bool shift_only(int16_t modifiers) {
  return (modifiers & kModifierMask) == kShiftKey;
}

void EnableRemovePage(CommandEnableRecord& record) {
  if (record.valid == 0) return;
  if (ask_named_entry_point(kBookHasSeveralPages, {}, 0) == 0) record.enable = false;
}

void EnableImageBrowser(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (!named_entry_point_bound(kImageBrowser)) record.enable = false;
}

bool show_image_browser() {
  if (!named_entry_point_bound(kImageBrowser)) return false;
  run_named_entry_point(kSaveCurrentSketchPage, {1});
  const int32_t pages = ask_named_entry_point(kPageCount, {}, 0);
  if (pages <= 0) return false;
  // The browser's owner collects the files by index and the folder itself:
  // the paths never pass through the menus.
  run_named_entry_point(kImageBrowser, {pages});
  return true;
}

void register_sketch_pad_commands() {
  declare_named_entry_points({kNewSketchPadDialog, kSaveSketchbookAs, kGoToAdjacentPage,
                              kNewPageDialog, kAddPageForDocument, kExportCurrentPage,
                              kDuplicatePage, kRemoveCurrentPage, kBookHasSeveralPages,
                              kSaveCurrentSketchPage, kPageCount, kImageBrowser,
                              kSetSketchPadBrush});
  add_sketch_entry("MenuFile|NewSketchbook", kNewSketchPadDialog);
  add_sketch_entry("MenuFile|SaveSketchbookAs", kSaveSketchbookAs);
  add_sketch_entry("MenuWindow|Next_Canvas", kGoToAdjacentPage, {1});
  add_sketch_entry("MenuWindow|Previous_Canvas", kGoToAdjacentPage, {0});
  register_command("MenuPage|New_Page", [](const CommandCall& call) {
    run_named_entry_point(kNewPageDialog, {1, shift_only(call.value) ? 1 : 0});
  });
  add_sketch_entry("MenuPage|Import", kAddPageForDocument);
  add_sketch_entry("MenuPage|Export", kExportCurrentPage);
  add_sketch_entry("MenuPage|Duplicate", kDuplicatePage);
  register_command(
      "MenuPage|Remove", [](const CommandCall&) { run_named_entry_point(kRemoveCurrentPage, {1}); },
      &EnableRemovePage);
  register_command(
      "MenuWindow|ImageBrowser", [](const CommandCall&) { show_image_browser(); },
      &EnableImageBrowser);
  for (const SketchPadBrush& b : kBrushes)
    register_command(b.key, [n = b.brush](const CommandCall&) {
      run_named_entry_point(kSetSketchPadBrush, {n});
    });
}

}  // namespace Quarn::Brushwerk::Menus

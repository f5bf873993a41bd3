#include "app/materials/PatternCommands.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/StringPreferences.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/DocumentWindows.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryFileDialog.h"
#include "app/materials/LibraryScriptCommands.h"
#include "app/materials/NozzleCommands.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXToolbox.h"
#include "platform/os/paths.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace {

// The open file itself is held by the content item (GetImagePortfolioFile),
// which the workspace loading opens too.
struct PortfolioState {
  std::string path;
  // The item the Image List chose.
  RecordLocation chosen = kNoRecord;
  std::string chosen_name;
};

PortfolioState& portfolio() {
  static PortfolioState s;
  return s;
}

constexpr const char* kPortfolioPreference = "UserLibraries/image_port_file";
// The portfolio's file name in the workspace's content folder.
constexpr const char* kPortfolioNamePreference = "portfolio_file";

std::string substituted(const std::string& name) {
  std::string shown = name;
  if (CStringSubstitution* s = GetStringSubstitution()) {
    std::string resolved;
    if (s->Resolve(name, resolved)) shown = resolved;
  }
  return shown;
}

// A checked-out document as the user sees it: named by the item, kept in
// the library's folder, at the resolution and in the units of a new
// document, on the current paper, shown in a window.
void present(canvas* document, const std::string& item, const std::string& library_path) {
  document->file_name.SetUTF8(substituted(item).c_str());
  document->folder.SetUTF8(bp::FolderPartOfPath(library_path).c_str());
  const NewDocumentSettings& defaults = bw::views::new_document_defaults();
  document->resolution = float(defaults.resolution);
  document->resolution_settings[0] = defaults.width_unit;
  document->resolution_settings[1] = defaults.height_unit;
  document->resolution_settings[2] = defaults.resolution_unit;
  document->resolution_settings[3] = defaults.width_unit;
  document->paper_colour = current_paper_colour();
  bw::views::open_document_window(document, nullptr);
}

// The pattern (nozzle) item of the current library: its key, looked up by
// name when it has none. False when there is no item.
bool current_item(bool pattern, RecordLocation* key, LibraryRecordFile** file) {
  *key = pattern ? get_current_pattern_key() : get_current_nozzle_key();
  const std::string& name = pattern ? get_current_pattern_name() : get_current_nozzle_name();
  PortfolioFolder& pair =
      portfolio_pair(pattern ? PortfolioKind::kPatterns : PortfolioKind::kNozzles);
  if (key->none()) {
    unsigned char p[256];
    p[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(p + 1, name.data(), p[0]);
    LibraryRecordFile* first = pair.GetFirstFile();
    if (first == nullptr || !find_item_location(*first, p, key)) {
      LibraryRecordFile* user = pair.GetSecondFile();
      if (user == nullptr || !find_item_location(*user, p, key)) return false;
    }
  }
  *file = pair.GetCurrentFile();
  return *file != nullptr;
}

Status no_item() {
  return Status::alert(kItemNotWrittenMessage);
}

}  // namespace

std::string nozzle_checkout_name(int16_t ranks, const int16_t rank_items[3], int16_t item_height,
                                 int16_t item_width) {
  if (ranks < 1 || ranks > 3) return {};
  std::string text = "image hose " + std::to_string(rank_items[0]);
  for (int16_t r = 1; r < ranks; ++r) text += " by " + std::to_string(rank_items[r]);
  return text + " items (height " + std::to_string(item_height) + ", width " +
         std::to_string(item_width) + ")";
}

bool checkout_percent_to_scale(const std::string& typed, int32_t* scale) {
  int32_t percent = 0;
  const char* end = typed.data() + typed.size();
  const auto [at, error] = std::from_chars(typed.data(), end, percent);
  if (error != std::errc() || at != end || percent < 1 || percent > kLargestCheckoutPercent)
    return false;
  *scale = int32_t(percent / 100.0 * 65536.0 + 0.5);
  return true;
}

Result<canvas*> check_out_pattern() {
  RecordLocation key;
  LibraryRecordFile* file = nullptr;
  if (!current_item(true, &key, &file)) return no_item();
  Result<cruiser*> loaded = load_floater_record(*file, key, true, 1, false, nullptr);
  if (!loaded.ok()) return loaded.status();
  auto* document = dynamic_cast<canvas*>(loaded.value());
  if (document == nullptr) {
    release_cruiser(loaded.value());
    return no_item();
  }
  present(document, get_current_pattern_name(), file->path);
  use_pattern_as_clone_source();
  return document;
}

// The layer's pixels as a new document over the paper.
canvas* document_of_layer(picture* l) {
  const int32_t height = l->bounds.bottom - l->bounds.top;
  const int32_t width = l->bounds.right - l->bounds.left;
  canvas* document = new_item_document(int16_t(height), int16_t(width));
  if (document == nullptr) return nullptr;
  const uint32_t paper = document->paper_colour & 0xFFFFFF;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    GetPictureRow(colour_plane_of(l), int16_t(l->content_v + y), l->content_h, int16_t(width),
                  row.data());
    for (uint32_t& pixel : row)
      pixel = lerp_rgb(pixel & 0xFFFFFF, paper, uint16_t(257 * (pixel >> 24)));
    PutPictureRow(colour_plane_of(document), int16_t(document->content_v + y), document->content_h,
                  int16_t(width), row.data());
  }
  return document;
}

Result<canvas*> check_out_nozzle_at(int32_t scale) {
  const NozzleState saved = current_nozzle();
  RecordLocation key;
  LibraryRecordFile* file = nullptr;
  if (!current_item(false, &key, &file)) return no_item();
  Result<cruiser*> loaded = load_floater_record(*file, key, true, 1, true, nullptr);
  NozzleState item = current_nozzle();
  // The current nozzle is not the checked-out one.
  current_nozzle() = saved;
  if (!loaded.ok()) return loaded.status();
  auto* l = dynamic_cast<picture*>(loaded.value());
  if (l == nullptr) {
    release_cruiser(loaded.value());
    return no_item();
  }
  if (scale != kUnitScale && item.columns > 0 && item.rows > 0) {
    const int32_t width =
        std::min(item.columns * scaled_item_side(scale, item.item_width), kLargestScaledSide);
    const int32_t height =
        std::min(item.rows * scaled_item_side(scale, item.item_height), kLargestScaledSide);
    l = scaled_layer_copy(l, height, width);
    if (l == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
    item.item_width = int16_t(width / item.columns);
    item.item_height = int16_t(height / item.rows);
  }
  canvas* document = document_of_layer(l);
  release_cruiser(l);
  if (document == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  present(document, get_current_nozzle_name(), file->path);
  document->name.SetUTF8(
      nozzle_checkout_name(item.ranks, item.rank_items, item.item_height, item.item_width).c_str());
  // The whole grid is the selection's bounds, as for a nozzle made from a
  // group.
  document->marquee_rect = {0, 0, int16_t(document->bounds.bottom - document->bounds.top),
                            int16_t(document->bounds.right - document->bounds.left)};
  return document;
}

Result<canvas*> check_out_nozzle() {
  bp::ModalDialog dialog;
  dialog.resource_id = kNozzleCheckoutDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  bp::DialogItem percent = bp::make_dialog_item(
      3, bp::DialogItemKind::kEditText,
      std::to_string(int32_t(get_nozzle_checkout_scale() * 100.0 / 65536.0 + 0.5)));
  percent.select_text = true;
  dialog.items.push_back(percent);
  int32_t scale = 0;
  for (;;) {
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    if (result == bp::ModalDialogResult::kUnavailable) {
      show_alert(kCheckoutDialogMissingAlert);
      return Status::from_code(kVXErrUserCancelled);
    }
    if (result != bp::ModalDialogResult::kConfirmed) return Status::from_code(kVXErrUserCancelled);
    // A value out of range keeps the dialog up, as OK does not take it.
    if (checkout_percent_to_scale(dialog.Find(3)->text, &scale)) break;
    Beep(1);
  }
  set_nozzle_checkout_scale(scale);
  return check_out_nozzle_at(scale);
}

namespace {

// The name dialog of adding an item: the name typed (system encoding), or
// none when cancelled. OK takes no empty name; a long one is said so and
// the dialog stays.
std::optional<std::string> ask_item_name(int16_t dialog_id, const std::string& initial,
                                         const std::string& label) {
  bp::ModalDialog dialog;
  dialog.resource_id = dialog_id;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  bp::DialogItem field = bp::make_dialog_item(3, bp::DialogItemKind::kEditText, initial);
  field.select_text = true;
  dialog.items.push_back(field);
  if (!label.empty())
    dialog.items.push_back(bp::make_dialog_item(4, bp::DialogItemKind::kStaticText, label));
  for (;;) {
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    if (result != bp::ModalDialogResult::kConfirmed) return std::nullopt;
    std::string name = WStringToSystemString(UTF8ToWString(dialog.Find(3)->text));
    if (name.empty()) continue;
    if (name.size() > kLongestTypedItemName) {
      run_stop_alert(kItemNameTooLongAlert);
      continue;
    }
    return name;
  }
}

// True when the library holds a top-level item of that name (system
// encoding) and the user, asked with `alert`, keeps it.
bool keeps_taken_name(LibraryRecordFile& library, const std::string& name, int16_t alert) {
  unsigned char p[256];
  p[0] = uint8_t(std::min<size_t>(name.size(), 255));
  std::memcpy(p + 1, name.data(), p[0]);
  RecordLocation existing;
  return find_item_location(library, p, &existing) && run_caution_alert(alert) == 2;
}

// The document's pixels as a plain layer the library writer takes (the
// canvas is not one). A pattern's top byte is the canvas's selection mask,
// not a transparency, and is cleared; a nozzle's carries each item's
// transparency, as the image hose stamps it, and is kept.
layer* layer_of_document(canvas* document, bool keep_top_byte) {
  const int32_t height = document->bounds.bottom - document->bounds.top;
  const int32_t width = document->bounds.right - document->bounds.left;
  layer* copy = new_layer(height, width, 0);
  if (copy == nullptr) return nullptr;
  copy->bounds = {0, 0, int16_t(height), int16_t(width)};
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    GetPictureRow(colour_plane_of(document), int16_t(document->content_v + y), document->content_h,
                  int16_t(width), row.data());
    if (!keep_top_byte)
      for (uint32_t& pixel : row) pixel &= 0xFFFFFF;
    PutPictureRow(colour_plane_of(copy), int16_t(y), 0, int16_t(width), row.data());
  }
  return copy;
}

}  // namespace

Status add_pattern_to_library() {
  canvas* document = get_current_picture();
  LibraryRecordFile* user = get_user_pattern_library_file();
  if (document == nullptr || document->wrap_on == 0 || user == nullptr ||
      library_file_is_read_only(*user))
    return Status::from_code(kVXErrUserCancelled);
  TVXStringUTF8 label;
  LoadIndexedStringWide(label, 1, kAddPatternLabel);
  const std::optional<std::string> name =
      ask_item_name(kAddPatternDialog, document->file_name.UTF8CString(), label.UTF8CString());
  if (!name || keeps_taken_name(*user, *name, kPatternExistsAlert))
    return Status::from_code(kVXErrUserCancelled);
  layer* copy = layer_of_document(document, false);
  if (copy == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  copy->wrap_on = 1;
  copy->wrap_mode = document->wrap_mode;
  copy->wrap_shift = document->wrap_shift;
  copy->wrap_values[0] = document->wrap_values[0];
  copy->wrap_values[1] = document->wrap_values[1];
  Result<RecordLocation> added = add_floater_record(*user, copy, *name, true, 0, 0);
  release_cruiser(copy);
  if (!added.ok()) return added.status();
  refresh_pattern_selector();
  CPatternSelector& selector = GetPatternSelector();
  if (selector.SelectByName(*name)) selector.OnItemChosen();
  return Status::success();
}

Status add_nozzle_to_library() {
  picture* sheet = current_nozzle_picture();
  canvas* document = sheet != nullptr ? document_canvas(sheet) : nullptr;
  // A library nozzle is in a library already; only a nozzle opened from its
  // own file can be added.
  if (document == nullptr || static_cast<cruiser*>(sheet) == get_library_nozzle_picture())
    return Status::from_code(kVXErrUserCancelled);
  LibraryRecordFile* user = get_user_nozzle_library_file();
  if (user == nullptr || library_file_is_read_only(*user))
    return Status::from_code(kVXErrUserCancelled);
  const std::optional<std::string> name =
      ask_item_name(kAddNozzleDialog, document->file_name.UTF8CString(), {});
  if (!name || keeps_taken_name(*user, *name, kNozzleExistsAlert))
    return Status::from_code(kVXErrUserCancelled);
  layer* copy = layer_of_document(document, true);
  if (copy == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  // The writer stores the current grid with the item.
  Result<RecordLocation> added = add_floater_record(*user, copy, *name, true, 0, 0);
  release_cruiser(copy);
  if (!added.ok()) return added.status();
  release_current_nozzle();
  refresh_nozzle_selector();
  // Choosing the new item makes it the library nozzle and the one the image
  // hose paints with.
  CNozzleSelector& selector = GetNozzleSelector();
  if (selector.SelectByName(*name)) selector.OnItemChosen();
  return Status::success();
}

LibraryRecordFile* get_image_portfolio_file() {
  return GetContentsManager().GetImagePortfolioFile().GetLibraryFile();
}

const std::string& get_image_portfolio_path() {
  return portfolio().path;
}

bool open_image_portfolio(const std::string& path) {
  std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
  // A file that does not open leaves the portfolio that is open, and its
  // path, as they were.
  if (f == nullptr || f->header.kind != kImagePortfolioKind) return false;
  GetContentsManager().GetImagePortfolioFile().SetLibraryFile(f.release(),
                                                              &close_portfolio_library_file);
  portfolio().path = path;
  return true;
}

LibraryRecordFile* open_portfolio_library_file(const char* path, LibraryFileCloser* close) {
  std::unique_ptr<LibraryRecordFile> f = open_library_file(path);
  if (f == nullptr || f->header.kind != kImagePortfolioKind) return nullptr;
  *close = &close_portfolio_library_file;
  portfolio().path = path;
  return f.release();
}

void close_portfolio_library_file(LibraryRecordFile* file) {
  delete_library_file(std::unique_ptr<LibraryRecordFile>(file));
}

bool open_image_portfolio_command() {
  LibraryFileChoice choice;
  if (!choose_library_file(kLibraryKindImages, &choice)) return false;
  if (!open_image_portfolio(choice.path)) {
    show_alert(19);
    return false;
  }
  if (db::StringPreference* p = db::FindStringPreference(kPortfolioPreference))
    db::SetStringPreference(*p, TVXStringUTF8(choice.path.c_str()));
  refresh_image_portfolio_list();
  return true;
}

void open_image_portfolio_at_start() {
  // Without the image portfolio the workspace keeps no portfolio file open.
  if (!IsFeatureEnabled("ImagePortfolio")) return;
  db::StringPreference* p = db::FindStringPreference(kPortfolioPreference);
  if (p != nullptr && db::StringPreferenceFileExists(*p) &&
      open_image_portfolio(db::GetStringPreference(*p).UTF8CString()))
    return;
  // Otherwise the workspace's own copy: the portfolio named in the general
  // preferences, else the default one.
  std::string fallback;
  (void)content_name(kContentPatternLibrary, 0, &fallback);
  std::string name = fallback;
  if (db::StringPreference* named = db::FindStringPreference(kPortfolioNamePreference);
      named != nullptr && db::GetStringPreference(*named).Length() > 0)
    name = db::GetStringPreference(*named).UTF8CString();
  PortfolioDataFile& item = GetContentsManager().GetImagePortfolioFile();
  try {
    if (!name.empty() && item.Open(TVXStringUTF8(name.c_str()), kContentsOpenUserCopy) == 0) return;
    if (!fallback.empty() && fallback != name)
      (void)item.Open(TVXStringUTF8(fallback.c_str()), kContentsOpenUserCopy);
  } catch (const char*) {
    // The content items were never set up: no portfolio.
  }
}

namespace {

std::string system_name(const std::string& utf8) {
  return WStringToSystemString(UTF8ToWString(utf8));
}

}  // namespace

bool portfolio_holds_item(LibraryRecordFile& portfolio, const std::string& name) {
  const std::string stored = system_name(name);
  unsigned char p[256];
  p[0] = uint8_t(std::min<size_t>(stored.size(), 255));
  std::memcpy(p + 1, stored.data(), p[0]);
  RecordLocation at;
  return find_item_location(portfolio, p, &at);
}

Status store_floater_in_portfolio(LibraryRecordFile& portfolio, cruiser* floater,
                                  const std::string& name) {
  Result<RecordLocation> added =
      add_floater_record(portfolio, floater, system_name(name), true, 0, 0);
  return added.ok() ? Status::success() : added.status();
}

void close_image_portfolio() {
  GetContentsManager().GetImagePortfolioFile().SetLibraryFile(nullptr, nullptr);
  portfolio().path.clear();
  portfolio().chosen = kNoRecord;
  portfolio().chosen_name.clear();
}

void choose_image_portfolio_item(RecordLocation key) {
  PortfolioState& s = portfolio();
  s.chosen = key;
  s.chosen_name.clear();
  uint32_t type = 0;
  std::vector<uint8_t> body;
  LibraryRecordFile* file = get_image_portfolio_file();
  if (file != nullptr && read_library_record(*file, key, &type, &body) &&
      type == kFloaterRecordType)
    s.chosen_name = floater_record_name(body);
}

RecordLocation chosen_image_portfolio_key() {
  return portfolio().chosen;
}

const std::string& chosen_image_portfolio_name() {
  return portfolio().chosen_name;
}

namespace {

// The outlines a placed item brought that were active are part of the
// selection at once, in groups too.
void select_active_outlines(ListLinks* list) {
  if (list == nullptr || list->next == nullptr) return;
  for (ListLinks* l = list->next; l != list; l = l->next) {
    frisket* f = frisket_of(l);
    if ((f->flags & kFrisketActive) != 0) f->flags |= kFrisketSelected;
    select_active_outlines(&f->children);
  }
}

}  // namespace

Status place_portfolio_item(QDPoint point, const std::string& name, RecordLocation key) {
  // A placement the recording cannot replay without the item's pixels is
  // not made.
  if (!record_image_body(name)) return Status::from_code(kVXErrUserCancelled);
  canvas* document = get_current_picture();
  LibraryRecordFile* file = get_image_portfolio_file();
  Status outcome = Status::success();
  {
    ScriptRecordingHold hold;
    if (key.none() && file != nullptr) {
      unsigned char p[256];
      p[0] = uint8_t(std::min<size_t>(name.size(), 255));
      std::memcpy(p + 1, name.data(), p[0]);
      find_item_location(*file, p, &key);
    }
    Result<cruiser*> loaded = file == nullptr || document == nullptr || key.none()
                                  ? Result<cruiser*>(Status::from_code(kVXErrNotFound))
                                  : load_floater_record(*file, key, true, 1, true, &point);
    if (loaded.ok()) {
      cruiser* item = loaded.value();
      item->name = TVXStringUTF8(substituted(name).c_str());
      item->selected = 1;
      if (item->kind == kFloaterGroup) update_group_bounds(item);
      link_new_layer(document, item);
      SetCurrentFloater(document, item);
      if (push_undo_entry(document, kUndoFloaterAdded, bw::scriptcore::kRecordPortfolioPlace,
                          false))
        if (undo_stack_entry* e = top_undo_entry(document)) {
          e->held_floater = nullptr;
          e->floater_link = item;
        }
      MarkDocumentChanged(document, true);
      if (item->kind != kFloaterGroup)
        if (auto* p = dynamic_cast<picture*>(item)) select_active_outlines(&p->friskets);
      invalidate_layer(document, item);
      if (auto choose = document_tool_services().choose_tool) choose(kLayerAdjusterTool);
      rebuild_channel_list(document);
      update_layer_commands(true);
    } else {
      outcome = loaded.status();
    }
  }
  record_portfolio_place(point, name);
  update_document_menus();
  return outcome;
}

void refresh_image_portfolio_list() {
  image_portfolio_changed();
}

void reset_pattern_commands_for_tests() {
  close_image_portfolio();
}

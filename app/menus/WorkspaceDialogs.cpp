#include "app/menus/WorkspaceDialogs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/WorkspaceArchiveCommands.h"
#include "app/services/Alerts.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceElements.h"
#include "app/workspace/WorkspaceManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/WorkspaceTree.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/display/dialog_window.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/listbox.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::Menus {
namespace workspace_dialogs_detail {

namespace bp = bw::platform;
namespace cg = bw::platform::cg;

// Dialog 122's items.
enum : int16_t {
  kDone = 1,
  kImport = 2,
  kExport = 3,
  kTreeBox = 4,
  kTree = 5,
  kItemList = 6,
  kPreview = 7,
  kName = 8,
  kWorkspaces = 11,
  kNew = 12,
  kDelete = 13,
};
// Dialog 123's items.
enum : int16_t { kNewOK = 1, kNewCancel = 2, kNewName = 3, kNewBase = 4 };

constexpr int16_t kStatusCancelled = -128;
constexpr int16_t kStatusNotLoaded = -109;
constexpr int32_t kTreeRowHeight = 18;
constexpr int32_t kTreeIndent = 14;
constexpr int32_t kGroupTitleBand = 16;
constexpr uint8_t kEscapeChar = 27;
constexpr uint8_t kTabChar = 9;
// A press on an item row becomes a drag only when it moves this soon.
constexpr uint32_t kDragStartTicks = 30;

std::string text_1005(int16_t index, const char* fallback) {
  const TVXStringUTF8 text = localized_string_or(kWorkspaceDialogTexts, index, fallback);
  return text.UTF8CString() != nullptr ? text.UTF8CString() : fallback;
}

bool inside(const bp::RegionRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// A context over the part of the dialog's surface that an item owns.
struct ItemContext {
  explicit ItemContext(bp::DialogCanvas& canvas)
      : context(canvas.surface != nullptr ? canvas.surface->pixels() : nullptr,
                canvas.surface != nullptr ? canvas.surface->width() : 0,
                canvas.surface != nullptr ? canvas.surface->height() : 0,
                canvas.surface != nullptr ? canvas.surface->row_bytes() : 0) {
    const bp::RegionRect& b = canvas.bounds;
    context.ClipToRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
  }
  cg::Context context;
};

WorkspaceRowRect row_rect(const bp::RegionRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// --- The Customize Workspace dialog's state ---------------------------------------

struct State {
  CWSMRootElement* root = nullptr;
  std::map<uint32_t, WorkspaceBrowserItem> browserItems;
  // The tree's rows as shown: the top-level items and the children of
  // every opened row, in tree order.
  std::vector<uint32_t> treeRows;
  std::vector<uint32_t> opened;
  bp::ListBox tree;
  bp::ListBox list;
  bool listShown = false;
  std::vector<CWSMElement*> listed;
  CWSMElement* listedGroup = nullptr;
  // The element the name field and the preview show.
  CWSMElement* shown = nullptr;
  bool previewPressed = false;
  bool deleteEnabled = false;
  bp::RegionRect treeArea{}, listArea{}, previewArea{};
  bp::ModalDialog* dialog = nullptr;
  // Where each user item was drawn last, to draw it again during a drag.
  std::map<int16_t, bp::DialogCanvas> canvases;
  // The icon button being pressed while the pointer is over it (0: none).
  int16_t pressedButton = 0;
};

void redraw(State& s, int16_t n) {
  const auto found = s.canvases.find(n);
  if (s.dialog != nullptr && found != s.canvases.end())
    bp::redraw_dialog_item(*s.dialog, n, found->second);
}

bool is_opened(const State& s, uint32_t id) {
  return std::find(s.opened.begin(), s.opened.end(), id) != s.opened.end();
}

void add_rows_under(State& s, uint32_t parent) {
  for (const auto& [id, item] : s.browserItems) {
    if (item.parent != parent) continue;
    s.treeRows.push_back(id);
    if (item.container && is_opened(s, id)) add_rows_under(s, id);
  }
}

void refill_tree(State& s) {
  const uint32_t selected = s.tree.selected >= 0 && size_t(s.tree.selected) < s.treeRows.size()
                                ? s.treeRows[size_t(s.tree.selected)]
                                : 0;
  s.treeRows.clear();
  add_rows_under(s, 0);
  const int32_t top = s.tree.top_row;
  s.tree = bp::list_new(s.tree.view, kTreeRowHeight);
  bp::list_add_rows(s.tree, int32_t(s.treeRows.size()));
  for (size_t i = 0; i < s.treeRows.size(); ++i)
    if (s.treeRows[i] == selected) s.tree.selected = int32_t(i);
  bp::list_scroll_to(s.tree, top);
  bp::list_set_drawing(s.tree, true);
}

void dispose_list(State& s) {
  s.listShown = false;
  s.listed.clear();
  s.listedGroup = nullptr;
}

bp::DialogItem* item(State& s, int16_t n) {
  return s.dialog != nullptr ? s.dialog->Find(n) : nullptr;
}

// The name field's text made the element's name when it may be renamed
// and differs; then the tree's and the list's rows show it.
void commit_rename(State& s) {
  bp::DialogItem* field = item(s, kName);
  if (s.shown == nullptr || field == nullptr || !s.shown->IsRenamable()) return;
  if (field->text == s.shown->GetName()) return;
  s.shown->SetName(field->text);
}

void select_element(State& s, CWSMElement* element) {
  commit_rename(s);
  s.shown = element;
  s.previewPressed = false;
  if (bp::DialogItem* field = item(s, kName)) {
    std::string name = element != nullptr ? element->GetName() : std::string();
    if (name.size() > 255) name.resize(255);
    field->text = name;
    field->enabled = element != nullptr && element->IsRenamable();
  }
}

void show_list_of(State& s, CWSMElement* group) {
  dispose_list(s);
  if (group == nullptr || group->GetRealChildCount() == 0) return;
  const int32_t row = std::max<int32_t>(1, group->GetRowHeight() - 1);
  s.list = bp::list_new(s.listArea, row);
  for (size_t i = 0; i < group->GetChildCount(); ++i)
    if (CWSMElement* child = group->GetChild(i); child != nullptr && !child->IsPlaceholder())
      s.listed.push_back(child);
  bp::list_add_rows(s.list, int32_t(s.listed.size()));
  bp::list_set_drawing(s.list, true);
  s.listShown = true;
  s.listedGroup = group;
}

// A tree row selected: the element activated and its items listed.
void tree_selected(State& s, uint32_t id) {
  const auto found = s.browserItems.find(id);
  if (found == s.browserItems.end()) return;
  select_element(s, nullptr);
  dispose_list(s);
  CWSMElement* element = found->second.element;
  element->Activate();
  show_list_of(s, element);
}

void tree_opened(State& s, uint32_t id) {
  const auto found = s.browserItems.find(id);
  if (found == s.browserItems.end() || !found->second.container) return;
  if (is_opened(s, id)) {
    std::erase(s.opened, id);
  } else {
    if (found->second.element->GetTag() == "brushlibrary") found->second.element->Activate();
    s.opened.push_back(id);
  }
  refill_tree(s);
}

void rebuild_tree(State& s) {
  s.browserItems = BuildWorkspaceBrowserItems(*s.root);
  s.opened.clear();
  s.tree.selected = -1;
  s.tree.top_row = 0;
  refill_tree(s);
}

std::vector<std::string> popup_names(const std::string& current, int32_t* chosen) {
  return WorkspacePopupTexts(false, {}, current, chosen);
}

void fill_popup(State& s, const std::string& name) {
  if (s.dialog == nullptr) return;
  bp::DialogChoice* choice = s.dialog->FindChoice(kWorkspaces);
  if (choice == nullptr) return;
  int32_t chosen = 0;
  choice->texts = popup_names(name, &chosen);
  choice->enabled.clear();
  choice->chosen = choice->texts.empty() ? -1 : chosen;
}

std::string popup_choice(State& s) {
  const bp::DialogChoice* choice =
      s.dialog != nullptr ? s.dialog->FindChoice(kWorkspaces) : nullptr;
  if (choice == nullptr || choice->chosen < 0 || size_t(choice->chosen) >= choice->texts.size())
    return CWorkspaceManager::GetInstance().GetCurrentName();
  return choice->texts[size_t(choice->chosen)];
}

void update_delete(State& s) {
  s.deleteEnabled = CWorkspaceManager::GetInstance().ListWorkspaces().size() >= 2;
  if (bp::DialogItem* d = item(s, kDelete)) d->enabled = s.deleteEnabled;
}

void show_workspace(State& s, const std::string& name) {
  select_element(s, nullptr);
  dispose_list(s);
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  (void)manager.SwitchWorkspace(name, true);
  s.root = &manager.GetRootElement();
  rebuild_tree(s);
}

// --- Clicks -----------------------------------------------------------------------

void click_tree(State& s, int32_t h, int32_t v) {
  const bp::ListScrollPart part = bp::list_scroll_part(s.tree, h, v);
  if (part != bp::ListScrollPart::kNone) {
    const int32_t page = std::max(1, bp::list_visible_rows(s.tree) - 1);
    const int32_t step = part == bp::ListScrollPart::kUpArrow     ? -1
                         : part == bp::ListScrollPart::kDownArrow ? 1
                         : part == bp::ListScrollPart::kPageUp    ? -page
                                                                  : page;
    bp::list_scroll_to(s.tree, s.tree.top_row + step);
    return;
  }
  if (!inside(s.tree.view, h, v)) return;
  const int32_t row = s.tree.top_row + (v - s.tree.view.top) / kTreeRowHeight;
  if (row < 0 || size_t(row) >= s.treeRows.size()) return;
  const uint32_t id = s.treeRows[size_t(row)];
  const WorkspaceBrowserItem& it = s.browserItems[id];
  const int32_t triangle = s.tree.view.left + it.level * kTreeIndent;
  if (it.container && h >= triangle && h < triangle + kTreeIndent) {
    tree_opened(s, id);
    return;
  }
  if (s.tree.selected == row) return;
  s.tree.selected = row;
  tree_selected(s, id);
}

bp::RegionRect list_row(const State& s, int32_t row) {
  const int32_t top = s.list.view.top + (row - s.list.top_row) * s.list.cell_height;
  return {s.list.view.left, top, s.list.view.right, top + s.list.cell_height};
}

// A press that moves within half a second is a drag: the row follows the
// pointer up and down one place at a time, each move swapping the group's
// children too. A press held still longer stays a click, wherever the
// pointer goes after.
bool drag_row(State& s, int32_t row) {
  bool dragged = false, held = false;
  int32_t at = row;
  const int32_t h0 = s.dialog->click_h, v0 = s.dialog->click_v;
  const uint32_t pressed_at = TickCount();
  (void)bp::track_dialog_press(*s.dialog, [&](int32_t h, int32_t v) {
    if (held || (h == h0 && v == v0 && !dragged)) return;
    if (!dragged && TickCount() - pressed_at > kDragStartTicks) {
      held = true;
      return;
    }
    dragged = true;
    for (;;) {
      const bp::RegionRect r = list_row(s, at);
      int32_t to = at;
      if (v < r.top && at > 0)
        to = at - 1;
      else if (v >= r.bottom && size_t(at) + 1 < s.listed.size())
        to = at + 1;
      if (to == at) break;
      s.listedGroup->SwapChildren(s.listed[size_t(at)], s.listed[size_t(to)]);
      std::swap(s.listed[size_t(at)], s.listed[size_t(to)]);
      at = to;
      s.list.selected = at;
      redraw(s, kItemList);
    }
  });
  return dragged;
}

void click_list(State& s, int32_t h, int32_t v) {
  if (!s.listShown) return;
  const bp::ListScrollPart part = bp::list_scroll_part(s.list, h, v);
  if (part != bp::ListScrollPart::kNone || !inside(s.list.view, h, v)) {
    const int32_t page = std::max(1, bp::list_visible_rows(s.list) - 1);
    if (part == bp::ListScrollPart::kUpArrow) bp::list_scroll_to(s.list, s.list.top_row - 1);
    if (part == bp::ListScrollPart::kDownArrow) bp::list_scroll_to(s.list, s.list.top_row + 1);
    if (part == bp::ListScrollPart::kPageUp) bp::list_scroll_to(s.list, s.list.top_row - page);
    if (part == bp::ListScrollPart::kPageDown) bp::list_scroll_to(s.list, s.list.top_row + page);
    return;
  }
  const int32_t row = s.list.top_row + (v - s.list.view.top) / s.list.cell_height;
  if (row < 0 || size_t(row) >= s.listed.size()) return;
  s.list.selected = row;
  CWSMElement* element = s.listed[size_t(row)];
  bool dragged = false;
  if (element->IsReorderable()) dragged = drag_row(s, row);
  if (!dragged)
    if (auto* listed = dynamic_cast<CWSMListElement*>(element))
      (void)listed->HandleRowClick(h, v, row_rect(list_row(s, row)), nullptr);
  select_element(s, s.listed[size_t(s.list.selected)]);
}

// --- Items ------------------------------------------------------------------------

void on_done(State& s) {
  select_element(s, nullptr);
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  std::string error;
  if (!SaveWorkspaceTree(manager.GetRootElement(), manager.GetWorkspaceFilePath(), &error))
    report_failure(Status::from_code(kVXErrGeneral, error));
  const WorkspaceShellServices& shell = workspace_shell_services();
  if (shell.reload_library_selectors != nullptr) shell.reload_library_selectors();
  dispose_list(s);
}

void on_import(State& s) {
  std::string name;
  if (!import_chosen_workspace(&name)) return;
  show_workspace(s, name);
  fill_popup(s, CWorkspaceManager::GetInstance().GetCurrentName());
  update_delete(s);
}

void on_new(State& s) {
  NewWorkspaceRequest request = MakeNewWorkspaceRequest();
  request.baseName = popup_choice(s);
  if (RunNewWorkspaceDialog(request, false) != 0) return;
  if (!CWorkspaceManager::GetInstance().CreateWorkspace(request.name,
                                                        GetBaseWorkspaceName(request))) {
    report_failure(Status::from_code(kVXErrGeneral, request.name));
    return;
  }
  fill_popup(s, request.name);
  show_workspace(s, request.name);
  update_delete(s);
}

void on_delete(State& s) {
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  std::vector<std::string> names = manager.ListWorkspaces();
  if (names.size() < 2) return;
  const std::string doomed = popup_choice(s);
  const std::string texts[4] = {doomed, {}, {}, {}};
  set_alert_param_texts(texts);
  if (run_caution_alert(kDeleteWorkspaceAlert) != 1) return;
  std::erase(names, doomed);
  if (names.empty()) return;
  show_workspace(s, names.front());
  if (!manager.DeleteWorkspace(doomed)) report_failure(Status::from_code(kVXErrGeneral, doomed));
  update_delete(s);
  fill_popup(s, manager.GetCurrentName());
}

// A press on an icon button: drawn pressed while the pointer stays over it;
// true when released there. A hit that did not come from a press on the
// button (a played or scripted hit) counts at once.
bool track_button(State& s, int16_t n) {
  const bp::DialogItem* button = item(s, n);
  if (button == nullptr) return false;
  const bp::RegionRect bounds = button->bounds;
  if (!inside(bounds, s.dialog->click_h, s.dialog->click_v)) return true;
  bool over = true;
  s.pressedButton = n;
  redraw(s, n);
  const bool released = bp::track_dialog_press(*s.dialog, [&](int32_t h, int32_t v) {
    const bool now = inside(bounds, h, v);
    if (now == over) return;
    over = now;
    s.pressedButton = over ? n : 0;
    redraw(s, n);
  });
  s.pressedButton = 0;
  redraw(s, n);
  return released && over;
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t hit) {
  State& s = *static_cast<State*>(data);
  s.dialog = &dialog;
  switch (hit) {
    case kImport:
      on_import(s);
      break;
    case kExport:
      if (CWorkspaceManager::GetInstance().SaveCurrentWorkspace()) run_export_workspace();
      break;
    // The tree's group box lies around the tree and comes first in item
    // order, so presses on the tree arrive as its hits.
    case kTreeBox:
    case kTree:
      click_tree(s, dialog.click_h, dialog.click_v);
      break;
    case kItemList:
      click_list(s, dialog.click_h, dialog.click_v);
      break;
    case kPreview:
      if (s.shown != nullptr && inside(s.previewArea, dialog.click_h, dialog.click_v)) {
        // A press released outside the preview does nothing.
        int32_t h = dialog.click_h, v = dialog.click_v;
        const bool released = bp::track_dialog_press(dialog, [&](int32_t ph, int32_t pv) {
          h = ph;
          v = pv;
        });
        if (released && inside(s.previewArea, h, v)) s.shown->CycleViewMode();
      }
      break;
    case kWorkspaces:
      show_workspace(s, popup_choice(s));
      fill_popup(s, CWorkspaceManager::GetInstance().GetCurrentName());
      break;
    case kNew:
      if (track_button(s, kNew)) on_new(s);
      break;
    case kDelete:
      if (s.deleteEnabled && track_button(s, kDelete)) on_delete(s);
      break;
    default:
      break;
  }
}

// Item 2 is Import here, not Cancel, and Escape means Done: both are taken
// before the runner's own handling of items 1 and 2.
bool filter(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event, int16_t* hit) {
  State& s = *static_cast<State*>(data);
  s.dialog = &dialog;
  if (event.what == bp::kKeyDownEvent || event.what == bp::kAutoKeyEvent) {
    const auto key = uint8_t(event.message & 0xFF);
    if (key == kEscapeChar) {
      *hit = kDone;
      return true;
    }
    if (key == kTabChar) commit_rename(s);
    return false;
  }
  if (event.what != bp::kMouseDownEvent) return false;
  const bp::DialogItem* import = dialog.Find(kImport);
  bp::WindowRef window = bp::shown_dialog_window();
  if (import == nullptr || window == nullptr) return false;
  const int32_t h = event.h - window->bounds.left, v = event.v - window->bounds.top;
  if (!inside(import->bounds, h, v)) return false;
  on_import(s);
  *hit = 0;
  return true;
}

// --- Drawing ----------------------------------------------------------------------

void draw_group_box(void* data, bp::ModalDialog& dialog, int16_t n, bp::DialogCanvas& canvas) {
  static_cast<State*>(data)->canvases[n] = canvas;
  const bp::DialogItem* it = dialog.Find(n);
  bp::DrawDialogGroupBox(canvas, canvas.bounds, it != nullptr ? it->text : std::string());
}

void draw_tree(void* data, bp::ModalDialog&, int16_t n, bp::DialogCanvas& canvas) {
  State& s = *static_cast<State*>(data);
  s.canvases[n] = canvas;
  bp::FillDialogRect(canvas, canvas.bounds, 0xFFFFFF);
  ItemContext ic(canvas);
  const int32_t shown = bp::list_visible_rows(s.tree);
  for (int32_t i = 0; i < shown; ++i) {
    const size_t row = size_t(s.tree.top_row) + size_t(i);
    if (row >= s.treeRows.size()) break;
    const WorkspaceBrowserItem& it = s.browserItems[s.treeRows[row]];
    const int32_t top = s.tree.view.top + i * kTreeRowHeight;
    const int32_t left = s.tree.view.left + it.level * kTreeIndent;
    if (it.container) {
      ic.context.SaveState();
      const double cx = left + kTreeIndent / 2.0, cy = top + kTreeRowHeight / 2.0;
      if (is_opened(s, s.treeRows[row])) {
        ic.context.MoveTo(cx - 4, cy - 2);
        ic.context.LineTo(cx + 4, cy - 2);
        ic.context.LineTo(cx, cy + 3);
      } else {
        ic.context.MoveTo(cx - 2, cy - 4);
        ic.context.LineTo(cx + 3, cy);
        ic.context.LineTo(cx - 2, cy + 4);
      }
      ic.context.ClosePath();
      ic.context.FillPath({0.35, 0.35, 0.35, 1});
      ic.context.RestoreState();
    }
    const WorkspaceRowRect r{left + kTreeIndent, top, s.tree.view.right, top + kTreeRowHeight};
    // The tree's rows are the group's own, without a visibility square.
    it.element->CWSMElement::DrawRow(ic.context, r, int32_t(row) == s.tree.selected);
  }
  bp::FrameDialogRect(canvas, bp::list_scroll_bar(s.tree), 0x999999);
  if (const bp::RegionRect thumb = bp::list_thumb(s.tree); thumb.right > thumb.left)
    bp::FillDialogRect(canvas, thumb, 0xBBBBBB);
}

void draw_item_list(void* data, bp::ModalDialog& dialog, int16_t n, bp::DialogCanvas& canvas) {
  State& s = *static_cast<State*>(data);
  s.canvases[n] = canvas;
  draw_group_box(data, dialog, n, canvas);
  bp::FillDialogRect(canvas, s.listArea, 0xFFFFFF);
  if (!s.listShown) return;
  ItemContext ic(canvas);
  ic.context.ClipToRect(s.list.view.left, s.list.view.top, s.list.view.right - s.list.view.left,
                        s.list.view.bottom - s.list.view.top);
  const int32_t shown = bp::list_visible_rows(s.list) + 1;
  for (int32_t i = 0; i < shown; ++i) {
    const int32_t row = s.list.top_row + i;
    if (size_t(row) >= s.listed.size()) break;
    s.listed[size_t(row)]->DrawRow(ic.context, row_rect(list_row(s, row)), row == s.list.selected);
  }
  bp::FrameDialogRect(canvas, bp::list_scroll_bar(s.list), 0x999999);
  if (const bp::RegionRect thumb = bp::list_thumb(s.list); thumb.right > thumb.left)
    bp::FillDialogRect(canvas, thumb, 0xBBBBBB);
}

// The selected element's preview in the frame, or, with none, the picture
// of an empty preview centred on white.
void draw_preview(void* data, bp::ModalDialog&, int16_t n, bp::DialogCanvas& canvas) {
  State& s = *static_cast<State*>(data);
  s.canvases[n] = canvas;
  bp::FillDialogRect(canvas, canvas.bounds, 0xFFFFFF);
  ItemContext ic(canvas);
  const bp::RegionRect& b = canvas.bounds;
  if (s.shown != nullptr) {
    bp::FrameDialogRect(canvas, canvas.bounds, 0x000000);
    s.shown->DrawPreview(ic.context, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1});
  } else {
    DrawWorkspacePictureCentred(ic.context, LoadWorkspacePng(kNoPreviewPicture),
                                row_rect(canvas.bounds));
  }
}

void draw_button(bp::DialogCanvas& canvas, const std::string& label, bool enabled) {
  bp::FillDialogRect(canvas, canvas.bounds, 0xEEEEEE);
  bp::FrameDialogRect(canvas, canvas.bounds, enabled ? 0x555555 : 0xBBBBBB);
  const bp::RegionRect& b = canvas.bounds;
  bp::DrawDialogText(canvas, label, b.left + 6, b.top + 3, enabled ? 0x000000 : 0x999999);
}

void draw_import(void*, bp::ModalDialog& dialog, int16_t n, bp::DialogCanvas& canvas) {
  const bp::DialogItem* it = dialog.Find(n);
  draw_button(canvas, it != nullptr ? it->text : "Import", true);
}

// A small bevel button with its icon centred: sunken while pressed, the
// icon faded while the button is off.
void draw_icon_button(void* data, bp::ModalDialog&, int16_t n, bp::DialogCanvas& canvas) {
  State& s = *static_cast<State*>(data);
  s.canvases[n] = canvas;
  const bool enabled = n != kDelete || s.deleteEnabled;
  const bool pressed = enabled && s.pressedButton == n;
  const bp::RegionRect& b = canvas.bounds;
  bp::FillDialogRect(canvas, b, pressed ? 0xB8B8B8 : 0xEEEEEE);
  bp::FrameDialogRect(canvas, b, enabled ? 0x555555 : 0xBBBBBB);
  if (!pressed && b.right - b.left > 2 && b.bottom - b.top > 2) {
    bp::FillDialogRect(canvas, {b.left + 1, b.top + 1, b.right - 1, b.top + 2}, 0xFFFFFF);
    bp::FillDialogRect(canvas, {b.left + 1, b.bottom - 2, b.right - 1, b.bottom - 1}, 0xC8C8C8);
  }
  cg::ArgbImage icon = LoadWorkspacePicture(n == kNew ? kNewWorkspaceIcon : kDeleteWorkspaceIcon);
  if (!enabled) icon = cg::AlphaScaledImage(icon, 0.35);
  ItemContext ic(canvas);
  DrawWorkspacePictureCentred(ic.context, icon, row_rect(b));
}

void place(State& s, bp::ModalDialog& dialog, int16_t n, bp::DialogItemDrawProc draw) {
  if (bp::DialogItem* it = dialog.Find(n)) {
    it->kind = bp::DialogItemKind::kUserItem;
    it->draw = draw;
  }
  (void)s;
}

}  // namespace workspace_dialogs_detail

namespace wdd = workspace_dialogs_detail;

std::map<uint32_t, WorkspaceBrowserItem> BuildWorkspaceBrowserItems(CWSMElement& root) {
  std::map<uint32_t, WorkspaceBrowserItem> items;
  uint32_t next = 1;
  const auto add = [&](auto& self, CWSMElement& parent, uint32_t parent_id, int32_t level) -> void {
    for (size_t i = 0; i < parent.GetChildCount(); ++i) {
      CWSMElement* child = parent.GetChild(i);
      if (child == nullptr || child->IsPlaceholder()) continue;
      const uint32_t id = next++;
      const bool container = child->IsContainer() && child->GetChildCount() > 0;
      items[id] = {child, container, parent_id, level};
      if (container) self(self, *child, id, level + 1);
    }
  };
  add(add, root, 0, 0);
  return items;
}

NewWorkspaceRequest MakeNewWorkspaceRequest() {
  NewWorkspaceRequest request;
  request.baseName = CWorkspaceManager::GetInstance().GetCurrentName();
  request.noBaseLabel = wdd::text_1005(kNoBaseEntry, "None");
  return request;
}

std::string GetBaseWorkspaceName(const NewWorkspaceRequest& request) {
  return request.baseName == request.noBaseLabel ? std::string() : request.baseName;
}

bool IsAcceptableWorkspaceName(const std::string& name, const std::string& no_base_label,
                               const std::vector<std::string>& existing) {
  if (name.empty() || !TVXStringUTF8(name.c_str()).IsValidFileName()) return false;
  if (name == no_base_label) return false;
  return std::find(existing.begin(), existing.end(), name) == existing.end();
}

std::vector<std::string> WorkspacePopupTexts(bool with_no_base, const std::string& no_base_label,
                                             const std::string& name, int32_t* chosen) {
  std::vector<std::string> texts;
  if (with_no_base) texts.push_back(no_base_label);
  for (std::string& n : CWorkspaceManager::GetInstance().ListWorkspaces())
    texts.push_back(std::move(n));
  if (chosen != nullptr) {
    const auto found = std::find(texts.begin(), texts.end(), name);
    *chosen = found == texts.end() ? 0 : int32_t(found - texts.begin());
  }
  return texts;
}

namespace workspace_dialogs_detail {

struct SavedBrushes {
  std::string workspace, library, category;
};
SavedBrushes saved_brushes() {
  return {CWorkspaceManager::GetInstance().GetCurrentName(), current_library_folder_name(),
          current_brush_category_name()};
}

struct NewState {
  NewWorkspaceRequest* request = nullptr;
  std::vector<std::string> existing;
};

void new_item_hit(void* data, bp::ModalDialog& dialog, int16_t hit) {
  NewState& s = *static_cast<NewState*>(data);
  if (hit == kNewName) {
    const bp::DialogItem* field = dialog.Find(kNewName);
    if (field != nullptr && field->text != s.request->name) {
      s.request->name = field->text;
      if (bp::DialogItem* ok = dialog.Find(kNewOK))
        ok->enabled =
            IsAcceptableWorkspaceName(s.request->name, s.request->noBaseLabel, s.existing);
    }
  } else if (hit == kNewBase) {
    const bp::DialogChoice* base = dialog.FindChoice(kNewBase);
    if (base != nullptr && base->chosen >= 0 && size_t(base->chosen) < base->texts.size())
      s.request->baseName = base->texts[size_t(base->chosen)];
  }
}

}  // namespace workspace_dialogs_detail

int16_t RunNewWorkspaceDialog(NewWorkspaceRequest& request, bool lock_menus) {
  namespace bp = bw::platform;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kNewWorkspaceDialog, &dialog)) {
    (void)show_alert(kAlertDialogNotLoaded);
    return wdd::kStatusNotLoaded;
  }
  wdd::NewState s;
  s.request = &request;
  s.existing = CWorkspaceManager::GetInstance().ListWorkspaces();
  bp::DialogChoice base;
  base.number = wdd::kNewBase;
  base.texts = WorkspacePopupTexts(true, request.noBaseLabel, request.baseName, &base.chosen);
  dialog.choices.push_back(std::move(base));
  if (bp::DialogItem* field = dialog.Find(wdd::kNewName)) field->text = request.name;
  if (bp::DialogItem* ok = dialog.Find(wdd::kNewOK)) ok->enabled = false;
  dialog.item_hit = &wdd::new_item_hit;
  dialog.item_hit_data = &s;
  if (lock_menus) disable_menus(true);
  bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  if (lock_menus) disable_menus(false);
  if (result != bp::ModalDialogResult::kConfirmed) return wdd::kStatusCancelled;
  // The field's text is taken again: OK confirms only a usable name.
  const bp::DialogItem* field = dialog.Find(wdd::kNewName);
  request.name = field != nullptr ? field->text : request.name;
  if (!IsAcceptableWorkspaceName(request.name, request.noBaseLabel, s.existing))
    return wdd::kStatusCancelled;
  return 0;
}

bool RunWorkspaceManagerDialog() {
  namespace bp = bw::platform;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kCustomizeWorkspaceDialog, &dialog)) {
    (void)show_alert(kAlertDialogNotLoaded);
    return false;
  }
  auto s = std::make_unique<wdd::State>();
  s->dialog = &dialog;
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  s->root = &manager.GetRootElement();
  wdd::place(*s, dialog, wdd::kImport, &wdd::draw_import);
  wdd::place(*s, dialog, wdd::kTreeBox, &wdd::draw_group_box);
  wdd::place(*s, dialog, wdd::kTree, &wdd::draw_tree);
  wdd::place(*s, dialog, wdd::kItemList, &wdd::draw_item_list);
  wdd::place(*s, dialog, wdd::kPreview, &wdd::draw_preview);
  wdd::place(*s, dialog, wdd::kNew, &wdd::draw_icon_button);
  wdd::place(*s, dialog, wdd::kDelete, &wdd::draw_icon_button);
  if (const bp::DialogItem* tree = dialog.Find(wdd::kTree))
    s->tree = bp::list_new({tree->bounds.left, tree->bounds.top,
                            tree->bounds.right - bp::kListScrollBarWidth, tree->bounds.bottom},
                           wdd::kTreeRowHeight);
  if (const bp::DialogItem* list = dialog.Find(wdd::kItemList))
    s->listArea = {list->bounds.left + 6, list->bounds.top + wdd::kGroupTitleBand,
                   list->bounds.right - 6 - bp::kListScrollBarWidth, list->bounds.bottom - 6};
  if (const bp::DialogItem* preview = dialog.Find(wdd::kPreview)) s->previewArea = preview->bounds;
  wdd::rebuild_tree(*s);
  if (bp::DialogItem* field = dialog.Find(wdd::kName)) field->enabled = false;
  bp::DialogChoice workspaces;
  workspaces.number = wdd::kWorkspaces;
  dialog.choices.push_back(std::move(workspaces));
  wdd::fill_popup(*s, manager.GetCurrentName());
  wdd::update_delete(*s);
  dialog.item_hit = &wdd::item_hit;
  dialog.item_hit_data = s.get();
  dialog.filter = &wdd::filter;
  disable_menus(true);
  // There is no Cancel: any end of the run is Done.
  (void)bp::RunModalDialog(dialog);
  wdd::on_done(*s);
  disable_menus(false);
  return true;
}

void RunCustomizeWorkspaceDialog() {
  // Copies: selecting in the dialog changes the current brushes.
  const wdd::SavedBrushes before = wdd::saved_brushes();
  (void)RunWorkspaceManagerDialog();
  // A workspace switched to in the dialog brought its own brushes: the old
  // workspace's library is not put over them (it may not even be there).
  if (CWorkspaceManager::GetInstance().GetCurrentName() != before.workspace) return;
  clear_variant_list_cache();
  report_failure(open_brush_library_by_name(before.library, true));
  if (!before.category.empty()) report_failure(select_category_by_name(before.category));
}

void RunNewWorkspaceCommand() {
  NewWorkspaceRequest request = MakeNewWorkspaceRequest();
  if (RunNewWorkspaceDialog(request, true) != 0) return;
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  if (!manager.CreateWorkspace(request.name, GetBaseWorkspaceName(request))) {
    report_failure(Status::from_code(kVXErrGeneral, request.name));
    return;
  }
  (void)manager.SwitchWorkspace(request.name, true);
}

}  // namespace Quarn::Brushwerk::Menus

// The Layers list's mouse-downs (CFloThumbList::Click, ThumbLists.h): the
// context menu, a layer's transparency as the selection, the eye column
// (dragging down it shows or hides every layer passed that was as the
// pressed one), the lock box, a group's disclosure, selecting one layer or
// several with Shift, the attribute dialogs of a double click, and
// restacking by dragging a row.
//
// A drag works in display lines: the target is the line under the pointer
// (the list scrolls a line at a time past its top or bottom), never the
// canvas's; the move is made once, at the release, through the document's
// move_floater_after (one undo entry, kind 5 command 150) and recorded as
// one floater move. A drag released on its own line changes nothing and
// leaves no undo entry.
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/document/commands/FloaterTreeWalk.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerPaths.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/LayerMaskCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/ContextMenus.h"
#include "app/palettes/LayerListClicks.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ThumbLists.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeAttributesDialog.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/text/TextLayer.h"
#include "app/text/TextToolSettings.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/QDRects.h"

namespace layer_list_clicks_detail {
namespace {

namespace pf = bw::platform;

constexpr int16_t kEyeColumnWidth = 19;
constexpr int16_t kLockBoxInset = 16;
constexpr uint16_t kContextModifiers = 0x1B00;
constexpr int32_t kMaskListSource = 222;  // "Mask List"

bool inside(const QDRect& r, LongPoint p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Every floater below `f` in the tree.
void for_descendants(cruiser* f, void (*act)(cruiser*)) {
  ListLinks* head = child_list(f);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    cruiser* child = floater_of(l);
    act(child);
    for_descendants(child, act);
  }
}

void set_shown(cruiser* f, bool shown) {
  if (shown)
    show_floater(f);
  else
    hide_floater(f);
}

// The eye of one floater: a container passes its new state down.
void flip_eye(canvas* document, cruiser* f) {
  const bool now_hidden = !floater_hidden(f);
  if (f == document) {
    set_shown(f, !now_hidden);
    return;
  }
  set_shown(f, !now_hidden);
  if (is_container(f))
    for_descendants(
        f, now_hidden ? [](cruiser* c) { hide_floater(c); } : [](cruiser* c) { show_floater(c); });
}

void flip_lock(cruiser* f) {
  const bool lock = (f->flags & kFloaterLocked) == 0;
  if (lock)
    lock_floater(f);
  else
    unlock_floater(f);
  if (is_container(f))
    for_descendants(
        f, lock ? [](cruiser* c) { lock_floater(c); } : [](cruiser* c) { unlock_floater(c); });
}

// The global point the mouse is at, read until the button is up; answers
// the release point in the window's coordinates.
LongPoint track_to_release(pf::WindowRef window, void (*step)(LongPoint, void*), void* data) {
  int32_t h = 0, v = 0;
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocation(&h, &v, &modifiers);
    int32_t lh = h, lv = v;
    if (window != nullptr) pf::GlobalToLocal(window, &lh, &lv);
    const LongPoint local{lh, lv};
    if (step != nullptr) step(local, data);
    if (answer == pf::kMouseTrackReleased) return local;
  }
}

// A selected layer with a mask: a click on the box of the part not being
// edited makes it the edited one (the layer's own box: its pixels; the
// mask's box: the mask), selected in the channel list. True when a mask
// shown in the channel list became the edited one (the view must redraw).
bool choose_mask_target(canvas* document, cruiser* floater, const QDRect& row, LongPoint where) {
  const auto* l = dynamic_cast<const layer*>(floater);
  if (l == nullptr) return false;
  rebuild_channel_list(document);
  const bool mask_edited = is_layer_mask_selected(document, l);
  channel_entry* target = nullptr;
  if (mask_edited && inside(layer_box_rect(floater, row), where))
    target = get_channel_entry_at(document, 0);
  else if (!mask_edited && inside(mask_box_rect(floater, row), where))
    target = entry_for_mask(document, floater->mask_entry);
  if (target == nullptr) return false;
  select_channel(document, target);
  notify_data_source_flag(kMaskListSource, false);
  return !mask_edited && floater->mask_entry->visible != 0;
}

// The selection as a click found it or left it: the union of the selected
// floaters' view rectangles and the first of them.
struct SelectionSummary {
  bool any = false;
  QDRect rect{0, 0, 0, 0};
  cruiser* first = nullptr;
};
SelectionSummary take_selection_summary() {
  SelectionSummary s;
  int16_t count = 0;
  s.any = get_selected_floaters_bounds(&s.rect, &count, &s.first) && s.first != nullptr;
  return s;
}

QDRect joined(const QDRect& a, const SelectionSummary& before) {
  return before.any ? qd_rect_union(a, before.rect) : a;
}

void invalidate_view(const QDRect& rect) {
  if (BwrkEditArea* view = AsBwrkEditArea(GetCurrentEditArea())) InvalidateViewRect(*view, rect);
}

void invalidate_dynamic_layers(canvas* document, const cruiser* floater) {
  if (const auto invalidate = document_plugin_host_services().invalidate_dynamic_layers_in_rect)
    invalidate(document, floater->bounds);
}

// The controls of a layer's own settings, which mean nothing without a
// selected layer.
constexpr int32_t kLayerSettingSources[] = {279, 274, 185, 186, 195};
constexpr int16_t kLayerAdjusterTool = 2;
constexpr int16_t kLayersPaletteRecord = 3;

}  // namespace
}  // namespace layer_list_clicks_detail

namespace llc = layer_list_clicks_detail;
namespace menus = Quarn::Brushwerk::Menus;

int16_t transparency_click_operation(uint16_t modifiers, const QDRect* row, const QDRect& bounds,
                                     LongPoint where) {
  const QDRect area =
      row != nullptr
          ? QDRect{row->top, int16_t(row->left + llc::kEyeColumnWidth), row->bottom, row->right}
          : QDRect{bounds.top, int16_t(bounds.left + 24), bounds.bottom, int16_t(bounds.right - 2)};
  if ((modifiers & pf::kModifierCommand) == 0 || !llc::inside(area, where)) return 4;
  int16_t operation = 0;
  if ((modifiers & pf::kModifierShift) != 0) operation = int16_t(operation + 1);
  if ((modifiers & pf::kModifierOption) != 0) operation = int16_t(operation + 2);
  return operation;
}

bool load_transparency_as_selection(canvas* document, cruiser* clicked, int16_t operation) {
  if (document == nullptr) return false;
  std::vector<layer*> chosen;
  for (cruiser* f : layer_list_rows(document))
    if (f->selected != 0)
      if (auto* l = dynamic_cast<layer*>(f)) chosen.push_back(l);
  if (chosen.size() < 2) {
    auto* l = clicked != document ? dynamic_cast<layer*>(clicked) : nullptr;
    if (l == nullptr) return false;
    return load_selection_from_layer_transparency(document, l, operation).ok();
  }
  // Several layers: their combined transparency, taken with the operation
  // once.
  return load_selection_from_layers_transparency(document, chosen, operation).ok();
}

namespace layer_list_clicks_detail {
namespace {

// The attribute dialogs belong to the layer dialogs' owner, which binds
// these names; a plug-in layer's options belong to its plug-in, and no
// plug-in layer exists without a host.
constexpr std::string_view kLayerAttributesEntry = "run_layer_attributes";
constexpr std::string_view kWatercolourAttributesEntry = "run_watercolor_layer_attributes";
constexpr std::string_view kLiquidInkAttributesEntry = "run_liquid_ink_layer_attributes";
constexpr std::string_view kCalledEntries[] = {kLayerAttributesEntry, kWatercolourAttributesEntry,
                                               kLiquidInkAttributesEntry};

}  // namespace
}  // namespace layer_list_clicks_detail

void declare_layer_list_entry_points() {
  Quarn::Brushwerk::Menus::declare_named_entry_points(llc::kCalledEntries);
}

// A double click's dialog, by the floater's kind: a text layer has none.
void open_layer_dialog(canvas* document, cruiser* floater) {
  menus::EntryArguments arguments;
  arguments.document = document;
  arguments.layer = floater;
  switch (floater->kind) {
    case kFloaterShape:
      run_shape_attributes_dialog(false);
      break;
    case kFloaterText:
    case kFloaterPlugin:
      break;
    case kFloaterWaterColour:
      menus::run_named_entry_point(llc::kWatercolourAttributesEntry, arguments);
      break;
    case kFloaterLiquidInk:
      menus::run_named_entry_point(llc::kLiquidInkAttributesEntry, arguments);
      break;
    default:
      menus::run_named_entry_point(llc::kLayerAttributesEntry, arguments);
      break;
  }
}

int32_t CFloThumbList::Click(void* window_ref, const QDRect& bounds, LongPoint where,
                             uint32_t /*when*/, uint16_t modifiers) {
  auto* window = static_cast<pf::WindowRef>(window_ref);
  const QDRect list{bounds.top, bounds.left, int16_t(bounds.bottom - 1), int16_t(bounds.right - 1)};
  if (!llc::inside(list, where) || current_edit_area() == nullptr) return 0;
  canvas* document = get_current_picture();
  if (document == nullptr) return 0;
  ListClipState clip;
  begin_clip_to_rect(&clip, bounds, window_ref);
  const int16_t row_height = std::max<int16_t>(GetRowHeight(), 1);
  const int16_t visible_lines = int16_t(std::max(1, layer_list_height() / row_height));
  const int16_t first = GetFirstVisibleLine();
  const int16_t lines = GetLineCount();
  const auto line = int16_t(first + (where.y - list.top) / row_height);
  cruiser* floater = nullptr;
  int16_t row = -1;
  QDRect row_rect{0, 0, 0, 0};
  if (line < lines && line >= first) {
    row = line_to_row(document, line);
    floater = row_to_floater(document, row);
    const auto top = int16_t(list.top + (line - first) * row_height);
    row_rect = QDRect{top, list.left, int16_t(top + row_height), list.right};
  }
  ToolSuspendScope suspension;
  const llc::SelectionSummary before = llc::take_selection_summary();
  const bool may_drag = get_current_tool_id() != 3;
  const bool shift = (modifiers & pf::kModifierShift) != 0;
  const auto finish = [&] {
    rebuild_channel_list(document);
    update_layer_commands(true);
    Quarn::Brushwerk::Menus::update_menus();
    restore_port_clip(&clip);
    return int32_t{1};
  };

  if (floater != nullptr) {
    // The context menu: the mask variant over the selected layer's mask box.
    if ((modifiers & llc::kContextModifiers) == pf::kModifierControl) {
      const bool on_mask = floater->mask_entry != nullptr && floater->selected != 0 &&
                           llc::inside(mask_box_rect(floater, row_rect), where);
      std::unique_ptr<palettes::ListMenuHolder> holder =
          palettes::new_layer_list_menu_holder(floater);
      palettes::ContextClick click;
      click.event.what = pf::kMouseDownEvent;
      click.event.h = where.x;
      click.event.v = where.y;
      click.event.modifiers = modifiers;
      click.document = document;
      click.window = window;
      palettes::run_list_context_menu(
          *holder, click, on_mask ? palettes::kLayerMaskKind : palettes::kLayerListKind, true);
      palettes::dispose_list_context_menu(holder.get());
      restore_port_clip(&clip);
      return 1;
    }
    const int16_t operation = transparency_click_operation(modifiers, &row_rect, bounds, where);
    if (operation != 4) {
      if (suspension.suspend_for_change())
        load_transparency_as_selection(document, floater, operation);
      return finish();
    }
  }

  bool eye_changed = false, lock_changed = false, disclosure_changed = false;
  bool shown_mask_targeted = false;
  if (floater != nullptr) {
    const QDRect eye{row_rect.top, row_rect.left, row_rect.bottom,
                     int16_t(row_rect.left + llc::kEyeColumnWidth)};
    const QDRect lock{int16_t(row_rect.bottom - llc::kLockBoxInset),
                      int16_t(row_rect.right - llc::kLockBoxInset), int16_t(row_rect.bottom - 2),
                      int16_t(row_rect.right - 2)};
    if (llc::inside(eye, where)) {
      const bool was_hidden = floater_hidden(floater);
      const LongPoint up = llc::track_to_release(window, nullptr, nullptr);
      const int32_t v = std::clamp<int32_t>(up.y, list.top, list.bottom - 1);
      const auto up_line = int16_t(first + (v - list.top) / row_height);
      const int16_t from = std::min(line, up_line),
                    to = std::min<int16_t>(std::max(line, up_line), int16_t(lines - 1));
      for (int16_t l = from; l <= to; ++l) {
        cruiser* f = row_to_floater(document, line_to_row(document, l));
        if (f != nullptr && floater_hidden(f) == was_hidden) llc::flip_eye(document, f);
      }
      MarkDocumentChanged(document, true);
      eye_changed = true;
    } else if (floater != document && llc::inside(lock, where)) {
      llc::flip_lock(floater);
      notify_layers_changed();
      lock_changed = true;
    } else if (floater->kind == kFloaterGroup &&
               llc::inside(layer_box_rect(floater, row_rect), where)) {
      floater->expanded = floater->expanded != 0 ? 0 : 1;
      if (floater->expanded == 0) update_group_bounds(floater);
      disclosure_changed = true;
    } else if (floater->selected != 0 && floater->mask_entry != nullptr) {
      shown_mask_targeted = llc::choose_mask_target(document, floater, row_rect, where);
    }
  }

  // The floater's list state goes to the script: its place, whether it is
  // open, whether it shows.
  if ((eye_changed || lock_changed || disclosure_changed) && floater != document)
    record_list_attributes(nullptr, write_layer_path(document, floater), floater->expanded != 0,
                           !floater_hidden(floater));
  bool any_selected = false;
  for (cruiser* f : layer_list_rows(document)) any_selected = any_selected || f->selected != 0;
  if (floater == nullptr) {
    // Below the last row: a plain click drops the layer selection.
    if (any_selected && !shift) {
      deselect_layer(document, true);
      deselect_all_layers(document);
    }
    return finish();
  }
  const bool changed_state = eye_changed || lock_changed || disclosure_changed;
  if (!changed_state) {
    if (shift && may_drag) {
      if (floater != document) {
        floater->selected = floater->selected != 0 ? 0 : 1;
        invalidate_layer(document, floater);
      }
    } else {
      int16_t selected_count = 0;
      for (cruiser* f : layer_list_rows(document)) selected_count += f->selected != 0 ? 1 : 0;
      const bool only_one = selected_count == 1 && floater->selected != 0;
      if (!only_one && suspension.suspend_for_change()) {
        deselect_layer(document, false);
        deselect_all_layers(document);
        if (floater != document) {
          floater->selected = 1;
          select_all_shape_points(floater);
        }
      }
    }
    if (floater != document && is_double_click(where, row)) {
      // Double click: the floater's own dialog.
      open_layer_dialog(document, floater);
    } else if (floater != document && !(floater->kind == kFloaterGroup && floater->expanded != 0) &&
               may_drag && !shift) {
      DragRow(document, floater, line, bounds, row_height, visible_lines, window);
    }
  }

  // What the click changed reaches the view, the current floater and the
  // layer controls.
  const llc::SelectionSummary after = llc::take_selection_summary();
  const bool whole_view =
      shown_mask_targeted || (before.first != nullptr && before.first->mask_entry != nullptr &&
                              before.first->mask_entry->visible != 0);
  BwrkEditArea* view = AsBwrkEditArea(GetCurrentEditArea());
  if (after.any && !eye_changed) {
    cruiser* first = after.first;
    if (first != document && suspension.suspend_for_change()) {
      SetCurrentFloater(document, first);
      record_shape_selection_path();
      if (get_current_tool_id() == llc::kLayerAdjusterTool)
        redraw_palette_objects(get_palette_record(llc::kLayersPaletteRecord));
      if (first->kind == kFloaterText && first->selected != 0) {
        publish_text_layer_settings(static_cast<text_cruiser*>(first));
        if (get_current_tool_id() == llc::kLayerAdjusterTool) set_show_layer_indicators(true);
      }
    }
    if (first != document) {
      llc::invalidate_dynamic_layers(document, first);
      llc::invalidate_view(llc::joined(after.rect, before));
    }
  }
  if (eye_changed) {
    cruiser* shown = floater;
    if (cruiser* parent = find_layer_parent(document, floater);
        parent != nullptr && parent != document && parent->kind == kFloaterPixel)
      shown = parent;
    QDRect r{0, 0, 0, 0};
    if (shown != document && view != nullptr && picture_rect_to_view_bounds(view, shown, &r)) {
      llc::invalidate_dynamic_layers(document, shown);
      llc::invalidate_view(llc::joined(r, before));
    }
  }
  if (!after.any && !eye_changed) {
    for (const int32_t id : llc::kLayerSettingSources) enable_data_source(false, id, true);
    record_shape_selection_path();
  } else if (changed_state) {
    if (disclosure_changed) {
      fit_layer_list_scroll(document);
      notify_data_source_flag(menus::kSourceLayerThumbnails, false);
    }
    const bool single = floater != document && !is_container(floater);
    if ((eye_changed || lock_changed) && single) invalidate_layer(document, floater);
  }
  // A mask shown over the picture (before the click or made the edited
  // one by it) redraws the whole picture.
  if (whole_view && view != nullptr) view->Invalidate();
  return finish();
}

void CFloThumbList::DragRow(canvas* document, cruiser* floater, int16_t line, const QDRect& bounds,
                            int16_t row_height, int16_t visible_lines, void* window_ref) {
  auto* window = static_cast<pf::WindowRef>(window_ref);
  const QDRect list{bounds.top, bounds.left, int16_t(bounds.bottom - 1), int16_t(bounds.right - 1)};
  struct Drag {
    CFloThumbList* self;
    void* window;
    canvas* document;
    QDRect bounds, list;
    int16_t row_height, visible_lines, target;
  } drag{this, window_ref, document, bounds, list, row_height, visible_lines, line};
  const auto step = [](LongPoint at, void* data) {
    auto& d = *static_cast<Drag*>(data);
    const int16_t lines = count_layer_lines(d.document);
    int16_t& first = d.document->first_list_row;
    // Past the bottom or the top the list scrolls one line at a time, and
    // the rows shown follow at once.
    const int16_t was = first;
    if (at.y >= d.list.bottom && first + d.visible_lines < lines) ++first;
    if (at.y < d.list.top && first > 0) --first;
    if (first != was) {
      notify_data_source_flag(menus::kSourceLayerThumbnails, false);
      if (d.window != nullptr) d.self->Draw(d.window, d.bounds);
    }
    int32_t t = first + (at.y - d.list.top) / d.row_height;
    t = std::clamp<int32_t>(t, first, first + d.visible_lines - 1);
    // Never the canvas's line: at or past it is the bottom layer's.
    if (t >= lines - 1) t = lines - 2;
    d.target = int16_t(std::max<int32_t>(t, 0));
  };
  layer_list_clicks_detail::track_to_release(window, step, &drag);
  if (drag.target == line) return;
  cruiser* destination = nullptr;
  const int16_t lines = count_layer_lines(document);
  if (drag.target >= lines - 2 && drag.target > line) {
    destination = document;  // the bottom of the stack
  } else {
    // Rows run from the top of the stack down: moving up puts the floater
    // above the target's floater, moving down above the one below it.
    const int16_t below = drag.target > line ? int16_t(drag.target + 1) : drag.target;
    cruiser* neighbour = row_to_floater(document, line_to_row(document, below));
    destination = neighbour == document ? document : neighbour;
  }
  if (destination == nullptr) return;
  if (destination != document) {
    cruiser* top = find_top_level_ancestor(destination);
    if (top != nullptr && top != destination && top->kind == kFloaterPixel) return;
  }
  const std::vector<uint8_t> item_path = write_layer_path(document, floater);
  if (!move_floater_after(floater, destination)) return;
  const std::vector<uint8_t> to_path = destination == document
                                           ? write_layer_path(document, document, true)
                                           : write_layer_path(document, destination);
  record_floater_move(nullptr, item_path, to_path);
}

#include "app/text/TextToolClicks.h"

#include <string_view>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/Rulers.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/shapes/ShapeSelection.h"
#include "app/text/FontMenu.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextMouseEditing.h"
#include "app/text/TextScriptRecords.h"
#include "app/text/TextToolSettings.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolManager.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace text_tool_clicks_detail {

int32_t g_selection_anchor = 0;

constexpr uint16_t kLeftArrow = 28;
constexpr uint16_t kRightArrow = 29;
constexpr uint16_t kDownArrow = 31;

// The current picture's current layer when it is a selected text layer.
text_cruiser* typing_layer(canvas** picture) {
  canvas* p = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&p, &layer) || layer->selected == 0) return nullptr;
  if (picture != nullptr) *picture = p;
  return layer;
}

void after_layer_edit(canvas* picture) {
  rebuild_channel_list();
  update_layer_commands(true);
  MarkDocumentChanged(picture, true);
}

// After a key that changed the text.
void after_text_change(canvas* picture, text_cruiser* layer) {
  MarkDocumentChanged(picture, true);
  update_text_layer_name(layer);
  after_layer_edit(picture);
  reserve_tile_memory();
  Quarn::Brushwerk::Menus::update_menus();
}

int32_t create_text_layer(canvas* picture, const DocEventContext& event, LongPoint point) {
  const TextToolSettings& settings = text_tool_settings();
  const int16_t font_entry = Quarn::Brushwerk::Text::font_menu_entry();
  const int32_t point_size = settings.pointSize;
  const int16_t alignment = settings.alignment;
  deselect_all_layers(picture);
  deselect_layer(picture, false);
  text_cruiser* layer = new_text_layer(point, picture, event.view);
  if (layer == nullptr) return 0;
  if (prepare_undo(kTextCreateOperation, picture) != nullptr) {
    new_undo_change_record(layer, nullptr, picture);
    finish_undo_entry();
  }
  record_text_create(point);
  // The top of the stack.
  append_child(picture, layer);
  select_layer(picture, layer, true, false, false);
  if (Quarn::Brushwerk::Text::font_menu_entry() != font_entry) set_text_font_choice(font_entry);
  if (text_tool_settings().pointSize != point_size) set_text_point_size_setting(point_size);
  if (text_tool_settings().alignment != alignment) set_text_alignment_setting(alignment);
  MarkDocumentChanged(picture, true);
  reserve_tile_memory();
  Quarn::Brushwerk::Menus::update_menus();
  rebuild_channel_list();
  update_layer_commands(true);
  layer->text_attributes->Invalidate();
  set_text_settings_for(0);
  return 1;
}

// The click in 16.16 picture coordinates: on the grid when it snaps,
// else on a guide within reach when they snap, else the picture pixel.
LongPoint click_point(canvas* picture, const DocEventContext& event) {
  LongPoint point{event.picture_where.h * 65536, event.picture_where.v * 65536};
  int32_t x = point.x, y = point.y;
  if (snap_point_to_grid(&x, &y)) return LongPoint{x, y};
  const GuideSettings* guides = picture->guides;
  if (guides != nullptr && guides->shown != 0 && guides->snap != 0 && event.view != nullptr) {
    QDPoint view{int16_t(event.where.v), int16_t(event.where.h)};
    if (hit_test_guides(picture, &view))
      return edit_area_view_to_picture_fx(*event.view, LongPoint{view.h, view.v});
  }
  return point;
}

}  // namespace text_tool_clicks_detail

int32_t text_tool_click(const DocEventContext& event) {
  using namespace text_tool_clicks_detail;
  canvas* picture = event.document != nullptr ? event.document : get_current_picture();
  auto* text = picture != nullptr ? dynamic_cast<text_cruiser*>(picture->current_floater) : nullptr;
  if (text != nullptr && text->text_attributes == nullptr) text = nullptr;
  if ((event.modifiers & kTextClickEditsShape) != 0) {
    // On a selected curved text the baseline's handles (or, inside the
    // text, the whole curve) come first.
    if (text != nullptr && text_curve_click(text, event, TextCurveClick::kDragHandle)) return 1;
    direct_selection_click(&event);
    return 1;
  }
  if (picture == nullptr) return 0;
  const LongPoint point = click_point(picture, event);
  if (text != nullptr) {
    // The placement tracks the drag itself, from screen to view to picture.
    // Without a view the press's points are picture points.
    const TextClickEvent press = text_click_of(event.view != nullptr ? picture : nullptr, event);
    const DTPoint p{float(point.x) / 65536.0f, float(point.y) / 65536.0f};
    if (text->text_attributes->TrackClick(p, press)) return 1;
  }
  return create_text_layer(picture, event, point);
}

bool text_key_return() {
  canvas* picture = nullptr;
  text_cruiser* layer = text_tool_clicks_detail::typing_layer(&picture);
  if (layer == nullptr) return false;
  layer->text_attributes->InsertReturn(true);
  text_tool_clicks_detail::after_text_change(picture, layer);
  return true;
}

bool text_key_delete_backward() {
  canvas* picture = nullptr;
  text_cruiser* layer = text_tool_clicks_detail::typing_layer(&picture);
  if (layer == nullptr) return false;
  layer->text_attributes->DeleteBackward(true);
  text_tool_clicks_detail::after_text_change(picture, layer);
  return true;
}

bool text_key_character(uint16_t code) {
  canvas* picture = nullptr;
  text_cruiser* layer = text_tool_clicks_detail::typing_layer(&picture);
  if (layer == nullptr) return false;
  layer->text_attributes->InsertChar(code, true);
  text_tool_clicks_detail::after_text_change(picture, layer);
  return true;
}

bool text_key_arrow(uint16_t code) {
  canvas* picture = nullptr;
  text_cruiser* layer = text_tool_clicks_detail::typing_layer(&picture);
  if (layer == nullptr) return false;
  layer->text_attributes->MoveCaret(code);
  text_tool_clicks_detail::after_layer_edit(picture);
  Quarn::Brushwerk::Menus::update_menus();
  return true;
}

bool text_key_shift_arrow(uint16_t code) {
  using namespace text_tool_clicks_detail;
  text_cruiser* layer = typing_layer(nullptr);
  if (layer == nullptr) return false;
  if (code != kLeftArrow && code != kRightArrow) return true;
  TextAttributes* a = layer->text_attributes;
  const auto n = uint32_t(a->laidOutText.Length());
  uint32_t start = 0, end = 0;
  a->GetSelection(&start, &end);
  const uint32_t was_start = start, was_end = end;
  const auto anchor = uint32_t(g_selection_anchor);
  if (start == end) {
    g_selection_anchor = int32_t(start);
    if (code == kLeftArrow && start > 0) --start;
    if (code == kRightArrow && end < n) ++end;
  } else if (code == kLeftArrow) {
    if (start < anchor) {
      if (start > 0) --start;
    } else if (end > 0) {
      --end;
    }
  } else {
    if (anchor < end) {
      if (end < n) ++end;
    } else if (start < n) {
      ++start;
    }
  }
  if (start != was_start || end != was_end) {
    a->SetSelection(start, end);
    invalidate_text_float_rect(a, a->GetEditBounds());
  }
  return true;
}

void blink_text_caret(canvas* picture) {
  if (picture == nullptr) return;
  auto* text = dynamic_cast<text_cruiser*>(picture->current_floater);
  if (text == nullptr || text->text_attributes == nullptr || text->selected == 0) return;
  if (get_current_tool_id() != Quarn::Brushwerk::Tools::kTextTool) return;
  text->text_attributes->BlinkCaret();
}

int32_t text_selection_anchor() {
  return text_tool_clicks_detail::g_selection_anchor;
}

void register_text_tool_keys() {
  namespace menus = Quarn::Brushwerk::Menus;
  using menus::EntryArguments;
  menus::register_named_entry_point("text_layer_editing", [](const EntryArguments&) {
    return text_tool_clicks_detail::typing_layer(nullptr) != nullptr ? 1 : 0;
  });
  menus::register_named_entry_point("insert_text_layer_character", [](const EntryArguments& a) {
    text_key_character(uint16_t(a.number(0)));
    return 0;
  });
  menus::register_named_entry_point("text_layer_new_line", [](const EntryArguments&) {
    text_key_return();
    return 0;
  });
  menus::register_named_entry_point("text_layer_delete_backward", [](const EntryArguments&) {
    text_key_delete_backward();
    return 0;
  });
  menus::register_named_entry_point("text_layer_move_caret", [](const EntryArguments& a) {
    const int32_t direction = a.number(0);
    if (direction < 0 || direction > 3) return 0;
    const auto code = uint16_t(text_tool_clicks_detail::kLeftArrow + direction);
    static_assert(text_tool_clicks_detail::kDownArrow == text_tool_clicks_detail::kLeftArrow + 3);
    if (a.number(1) != 0) {
      text_key_shift_arrow(code);
    } else {
      text_key_arrow(code);
    }
    return 0;
  });
}

void reset_text_tool_clicks_for_tests() {
  text_tool_clicks_detail::g_selection_anchor = 0;
}

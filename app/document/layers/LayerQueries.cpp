#include "app/document/layers/LayerQueries.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ToolModes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/services/DataSourceBridge.h"
#include "rip/PicDB.h"

// --- Queries ---

bool selected_layers_are_pixel_only(cruiser* p) {
  ListLinks* head = child_list(p);
  if (head == nullptr) return true;
  for (cruiser* f = first_child(p); f != nullptr; f = next_floater(f, head)) {
    if (f->kind == kFloaterGroup && f->expanded != 0) {
      if (!selected_layers_are_pixel_only(f)) return false;
      continue;
    }
    if (f->selected == 0) continue;
    if (f->kind == kFloaterGroup) {
      if (!group_has_only_pixel_layers(f)) return false;
      continue;
    }
    if (f->kind >= kFloaterShape && f->kind <= kFloaterText) return false;
  }
  return true;
}

int32_t count_selected_floaters(cruiser* p) {
  ListLinks* head = child_list(p);
  if (head == nullptr) return 0;
  int32_t n = 0;
  for (cruiser* f = first_child(p); f != nullptr; f = next_floater(f, head)) {
    if (f->selected != 0) ++n;
    if ((f->kind == kFloaterGroup && f->expanded != 0) ||
        (f->kind == kFloaterPixel && first_child(f) != nullptr))
      n += count_selected_floaters(f);
  }
  return n;
}

int32_t count_visible_layers(cruiser* p) {
  ListLinks* head = child_list(p);
  if (head == nullptr) return 0;
  LayerIterator it;
  layer_iter_init(&it, head, false, true);
  int32_t n = 0;
  while (cruiser* f = layer_iter_next(&it))
    if ((f->flags & kFloaterHidden) == 0) ++n;
  return n;
}

void for_each_floater(const FloaterVisitor& callback) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  walk_selected_layers(document, true, callback);
}

bool find_first_shape(cruiser* p, cruiser** found) {
  ListLinks* head = child_list(p);
  if (head == nullptr) return false;
  for (cruiser* f = first_child(p); f != nullptr; f = next_floater(f, head)) {
    if (f->kind == kFloaterShape) {
      *found = f;
      return true;
    }
    if (is_container(f) && find_first_shape(f, found)) return true;
  }
  return false;
}

cruiser* next_pixel_layer_forward(LayerIterator* it) {
  for (;;) {
    cruiser* f = layer_iter_next(it);
    if (f == nullptr || f->kind == kFloaterPixel) return f;
  }
}

// --- Trimming ---

namespace {

std::vector<TilePictureRef*> existing_planes(layer* l) {
  std::vector<TilePictureRef*> planes;
  for (TilePictureRef* r : {&l->colour_plane, &l->depth_plane, &l->wet_plane, &l->wet_paint_plane})
    if (r->IsValid()) planes.push_back(r);
  return planes;
}

int16_t tiles_for(int32_t pixels) {
  return static_cast<int16_t>((pixels + kTileSize - 1) / kTileSize);
}

}  // namespace

bool trim_layer_to_bounds(layer* l) {
  if (l == nullptr || !l->colour_plane.IsValid()) return false;
  update_layer_bounds(l, false);
  const int32_t left_margin = l->bounds.left - l->origin_h;
  const int32_t top_margin = l->bounds.top - l->origin_v;
  const int32_t w = l->bounds.right - l->bounds.left;
  const int32_t h = l->bounds.bottom - l->bounds.top;
  if (w <= 0 || h <= 0 || left_margin < 0 || top_margin < 0) return false;

  const size_t length = static_cast<size_t>(std::max<int32_t>(l->height, l->width));
  uint32_t* buffer = new (std::nothrow) uint32_t[length];
  if (buffer == nullptr) return false;
  const std::vector<TilePictureRef*> planes = existing_planes(l);

  if (top_margin > 0) {
    for (TilePictureRef* r : planes) {
      TilePicture* p = r->GetPicture();
      for (int32_t i = 0; i < h; ++i) {
        ReadPictureRow(p, i + top_margin, 0, l->width, buffer);
        WritePictureRow(p, i, 0, l->width, buffer);
      }
      std::fill(buffer, buffer + l->width, GetPictureFillValue(p));
      for (int32_t i = h; i < h + top_margin && i < l->height; ++i)
        WritePictureRow(p, i, 0, l->width, buffer);
    }
  }
  if (left_margin > 0) {
    for (TilePictureRef* r : planes) {
      TilePicture* p = r->GetPicture();
      for (int32_t i = 0; i < w; ++i) {
        ReadPictureColumn(p, 0, static_cast<int16_t>(i + left_margin), static_cast<int16_t>(h),
                          buffer);
        WritePictureColumn(p, 0, static_cast<int16_t>(i), static_cast<int16_t>(h), buffer);
      }
      std::fill(buffer, buffer + l->height, GetPictureFillValue(p));
      for (int32_t i = w; i < w + left_margin && i < l->width; ++i)
        WritePictureColumn(p, 0, static_cast<int16_t>(i), l->height, buffer);
    }
  }

  l->height = static_cast<int16_t>(h);
  l->width = static_cast<int16_t>(w);
  l->content_h = 0;
  l->content_v = 0;
  l->reference = 0;
  l->origin_h = l->bounds.left;
  l->origin_v = l->bounds.top;

  TilePicture* colour = l->colour_plane.GetPicture();
  const int16_t remove_right = static_cast<int16_t>(GetTilesAcross(colour) - tiles_for(w));
  const int16_t remove_bottom = static_cast<int16_t>(GetTilesDown(colour) - tiles_for(h));
  if (remove_right > 0 || remove_bottom > 0) {
    for (TilePictureRef* r : planes)
      ResizeTileGrid(r->GetPicture(), 0, 0,
                     static_cast<int16_t>(-std::max<int16_t>(remove_bottom, 0)),
                     static_cast<int16_t>(-std::max<int16_t>(remove_right, 0)));
  }
  delete[] buffer;
  return true;
}

// --- The vector-tool cursor ---

namespace {
VectorCursorState g_cursor;
int16_t g_controls_pane = -1;

// The tool ids the vector cursor tells apart (the tool factory's numbers).
enum : int16_t {
  kToolLasso = 6,
  kToolShapesPen = 11,
  kToolShapesQuickCurve = 12,
  kToolShapeRect = 13,
  kToolShapeOval = 14,
  kToolText = 15,
  kToolDirectSelection = 16,
  kToolScissors = 17,
  kToolAddPoint = 18,
  kToolCornerPoint = 20,
};
constexpr int16_t kPaneLayer = 7;
constexpr int16_t kPaneNothingSelected = 14;
constexpr int16_t kCursorCommand = 144;
}  // namespace

VectorCursorState& vector_cursor_state() {
  return g_cursor;
}
int16_t controls_palette_pane() {
  return g_controls_pane;
}

void set_controls_palette_pane(int16_t pane) {
  g_controls_pane = pane;
}

void reset_vector_cursor_for_tests() {
  g_cursor = VectorCursorState{};
}

void reset_controls_palette_pane_for_tests() {
  g_controls_pane = -1;
}

int16_t vector_tool_cursor_id(const VectorToolEvent& event) {
  const bool command = (event.modifiers & kCommandKeyModifier) != 0;
  const int16_t tool = get_current_tool_id();
  if (tool == kToolShapesPen || (tool == kToolShapesQuickCurve && !command))
    return document_shape_services().shape_pen_cursor
               ? document_shape_services().shape_pen_cursor(event.native)
               : kCursorNoChange;
  switch (tool) {
    case kToolLasso:
      return 212;
    case kToolShapeRect:
    case kToolShapeOval:
    case kToolAddPoint:
      return 2;
    case kToolText: {
      canvas* document = get_current_picture();
      cruiser* current = document != nullptr ? document->current_floater : nullptr;
      if (current != nullptr && current->kind == kFloaterText &&
          text_kind().hit_test(current, event.where))
        return 98;
      return 2;
    }
    case kToolDirectSelection:
      return 144;
    case kToolScissors:
      return 145;
    case kToolCornerPoint:
      return 147;
    default:
      return kCursorNoChange;
  }
}

void adjust_vector_tool_cursor(const VectorToolEvent& event) {
  const bool command = (event.modifiers & kCommandKeyModifier) != 0;
  if (command && g_cursor.command_page_shown != 0 && get_current_tool_id() != kToolAddPoint) return;
  const int16_t tool_cursor = vector_tool_cursor_id(event);
  if (!command) {
    set_document_cursor(tool_cursor);
    if (g_cursor.command_page_shown != 0 && g_cursor.saved_pane >= 0)
      controls_palette_pane_wanted(g_cursor.saved_pane);
    g_cursor.command_page_shown = 0;
    g_cursor.saved_pane = -1;
    return;
  }
  const int16_t state = tool_modes().command_state;
  const int16_t command_cursor = state == 0 ? kCursorCommand : kCursorNoChange;
  set_document_cursor(command_cursor);
  const int16_t pane = controls_palette_pane();
  if (pane >= 0) {
    if (g_cursor.command_page_shown == 0) g_cursor.saved_pane = pane;
    QDRect bounds{0, 0, 0, 0};
    int16_t count = 0;
    cruiser* first = nullptr;
    const bool any = get_selected_floaters_bounds(&bounds, &count, &first);
    const int16_t wanted = any ? kPaneLayer : kPaneNothingSelected;
    if (wanted != pane) {
      controls_palette_pane_wanted(wanted);
      if (any && first != nullptr && first->kind == kFloaterShape) {
        auto* sh = static_cast<shape*>(first);
        set_stroke_width_control(sh->stroke_width);
        set_opacity_control(sh->fill_opacity);
        set_data_source_value(kSourceShapeFill, (sh->flags & kFloaterShapeFilled) != 0 ? 1 : 0,
                              true);
      }
    }
  }
  g_cursor.command_page_shown = 1;
  set_document_cursor(command_cursor);
}

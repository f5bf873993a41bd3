#include "app/views/DocDragDrop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/surface.h"
#include "rip/Tiles.h"

namespace bp = bw::platform;

namespace bw::views {
namespace doc_drag_drop_detail {

constexpr uint32_t kFlavorPICT = bp::FourCC("PICT");
// A picture file larger than this is not read whole into memory.
constexpr long kMaxPictureFileBytes = 256L * 1024 * 1024;
// A QuickDraw picture file starts with a 512-byte header for its creator.
constexpr size_t kPictFileHeader = 512;

bool is_layer_item(const bp::DragItem& item) {
  const bp::DragFlavor* f = item.find(kLayerFlavor);
  return f != nullptr && (f->flags & bp::kFlavorSenderOnly) != 0;
}

// The picture flavour of an item from another program this process reads.
const bp::DragFlavor* picture_flavor(const bp::DragItem& item) {
  if (const bp::DragFlavor* f = item.find(bp::kFlavorPNG)) return f;
  if (const bp::DragFlavor* f = item.find(kFlavorPICT)) return f;
  return nullptr;
}

bool has_suffix(const std::string& path, const char* suffix) {
  const std::string s(suffix);
  if (path.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - s.size() + i])) != s[i])
      return false;
  return true;
}

// The first bytes of a regular file (at most `limit`); false when it
// cannot be read or is too large.
bool read_file(const std::string& path, size_t limit, std::vector<uint8_t>* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && size <= kMaxPictureFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(std::min(size_t(size), limit));
    ok = std::fread(out->data(), 1, out->size(), f) == out->size();
  }
  std::fclose(f);
  return ok;
}

// The flavour a dropped file is read as (0: not a picture this process
// reads): a PNG by its signature, a QuickDraw picture by its suffix.
uint32_t file_picture_flavor(const std::string& path) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> head;
  if (!read_file(path, sizeof kPngSignature, &head)) return 0;
  if (head.size() == sizeof kPngSignature && std::equal(head.begin(), head.end(), kPngSignature))
    return bp::kFlavorPNG;
  if (has_suffix(path, ".pict") || has_suffix(path, ".pct")) return kFlavorPICT;
  return 0;
}

struct PictureFile {
  std::string path;
  uint32_t flavor = 0;
};

// The local files of an item's URI list with the flavours they are read
// as, all of them pictures this process reads; empty when the item names
// none or any other.
std::vector<PictureFile> picture_files(const bp::DragItem& item) {
  const bp::DragFlavor* f = item.find(bp::kFlavorFileURIs);
  if (f == nullptr) return {};
  std::vector<PictureFile> files;
  for (std::string& p : bp::FilePathsFromUriList(f->data)) {
    const uint32_t flavor = file_picture_flavor(p);
    if (flavor == 0) return {};
    files.push_back({std::move(p), flavor});
  }
  return files;
}

bool from_another_program(const bp::Drag& drag) {
  return (drag.attributes & bp::kDragInsideSenderApplication) == 0 &&
         (drag.attributes & bp::kDragHasLeftSenderWindow) != 0;
}

bool item_acceptable(const bp::Drag& drag, const bp::DragItem& item) {
  if (is_layer_item(item)) return (drag.attributes & bp::kDragInsideSenderApplication) != 0;
  if (picture_flavor(item) != nullptr) return from_another_program(drag);
  return !picture_files(item).empty();
}

struct TrackingState {
  bool accept = false;
  // The layer outline shown over the window the drag is in.
  BwrkEditArea* feedback_area = nullptr;
  int32_t feedback_h = 0, feedback_v = 0;
  QDRect feedback_rect{0, 0, 0, 0};
};
TrackingState& tracking() {
  static TrackingState s;
  return s;
}

void hide_feedback() {
  TrackingState& t = tracking();
  if (t.feedback_area != nullptr)
    draw_layer_drag_feedback(*t.feedback_area, t.feedback_h, t.feedback_v, t.feedback_rect);
  t.feedback_area = nullptr;
}

// The outline follows a layer drag from a document over a document window:
// the current layer's size, centred on the pointer.
void show_feedback(bp::WindowRef window, const bp::Drag& drag, int32_t h, int32_t v) {
  hide_feedback();
  const DocumentDragState& state = document_drag_state();
  BwrkEditArea* area = AsBwrkEditArea(FindViewOfWindow(window));
  if (area == nullptr || state.source == nullptr || state.source->current_floater == nullptr ||
      !std::any_of(drag.items.begin(), drag.items.end(), is_layer_item))
    return;
  TrackingState& t = tracking();
  t.feedback_area = area;
  t.feedback_h = h;
  t.feedback_v = v;
  t.feedback_rect = state.source->current_floater->bounds;
  draw_layer_drag_feedback(*area, h, v, t.feedback_rect);
}

// The children of a list in order: an open group is entered, any other
// selected floater (a closed group with its children) is collected.
void collect_selected(ListLinks* head, std::vector<cruiser*>* out) {
  for (cruiser* f = head->next != head ? floater_of(head->next) : nullptr; f != nullptr;
       f = next_floater(f, head)) {
    if (f->kind == kFloaterGroup && f->expanded != 0) {
      collect_selected(&static_cast<cruiser_group*>(f)->children, out);
    } else if (f->selected != 0) {
      out->push_back(f);
    }
  }
}

void record_new_layer_undo(canvas* target, cruiser* l) {
  if (push_undo_entry(target, kUndoFloaterAdded, kUndoNewLayerCode, false))
    if (undo_stack_entry* e = top_undo_entry(target)) {
      e->document = target;
      e->floater_link = l;
      e->held_floater = nullptr;
    }
}

}  // namespace doc_drag_drop_detail

DocumentDragState& document_drag_state() {
  return ::document_drag_state();
}

bool drag_has_acceptable_items(const bp::Drag& drag) {
  if (drag.items.empty()) return false;
  return std::all_of(drag.items.begin(), drag.items.end(), [&](const bp::DragItem& item) {
    return doc_drag_drop_detail::item_acceptable(drag, item);
  });
}

layer* layer_from_dropped_picture(uint32_t flavor, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  if (flavor == doc_drag_drop_detail::kFlavorPICT) return layer_from_pict(bytes);
  if (flavor != bp::kFlavorPNG) return nullptr;
  const bp::cg::ArgbImage image = bp::cg::DecodePngBytes(bytes.data(), bytes.size());
  const int32_t w = image.width, h = image.height;
  if (image.IsEmpty() || w > kMaxPictureSide || h > kMaxPictureSide) return nullptr;
  if (!EnsureTileMemory(GetTileManager(), int64_t(w) * h * 4)) return nullptr;
  layer* l = new_layer(h, w, kTransparentFill);
  if (l == nullptr) return nullptr;
  // Layers keep 255 - alpha in the top byte (0xFF000000 is transparent).
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = image.At(x, y);
      row[size_t(x)] = ((255u - (p >> 24)) << 24) | (p & 0xFFFFFFu);
    }
    if (!WritePictureRow(l->colour_plane.GetPicture(), y, 0, w, row.data())) {
      release_cruiser(l);
      return nullptr;
    }
  }
  l->masking_options[0] = 0;
  l->masking_options[1] = 1;
  l->layer_opacity = 0xFFFF;
  l->composite_method = 0;
  l->origin_h = 0;
  l->origin_v = 0;
  l->bounds = QDRect{0, 0, int16_t(h), int16_t(w)};
  TVXStringUTF8 name;
  if (localized_string(1, 357, &name)) l->name = name;
  return l;
}

void add_dropped_layer(canvas* target, layer* l, int32_t h, int32_t v) {
  if (target == nullptr || l == nullptr) return;
  if (target->current_floater != nullptr) deselect_layers(target, false);
  append_child(target, l);
  update_parent_group_bounds(l);
  SetCurrentFloater(target, l);
  l->selected = 1;
  const int32_t width = l->bounds.right - l->bounds.left;
  const int32_t height = l->bounds.bottom - l->bounds.top;
  offset_layer(l, int16_t(v - l->bounds.top - height / 2), int16_t(h - l->bounds.left - width / 2));
  update_parent_group_bounds(l);
  mark_document_changed(target);
  doc_drag_drop_detail::record_new_layer_undo(target, l);
  invalidate_layer(target, l);
  Quarn::Brushwerk::Tools::choose_tool(Quarn::Brushwerk::Tools::kFloaterAdjusterTool);
  rebuild_channel_list(target);
  update_layer_commands(true);
}

void draw_layer_drag_feedback(BwrkEditArea& area, int32_t h, int32_t v, const QDRect& layer_rect) {
  if (area.document == nullptr) return;
  const QDRect r = EditAreaPictureRectToVisibleView(area, &layer_rect);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  const int32_t left = h - width / 2, top = v - height / 2;
  const int32_t right = left + width, bottom = top + height;
  // A 2-pixel frame in the grey (checkerboard) pattern: each pixel of the
  // pattern inverted once, so drawing it again takes it away.
  const auto dot = [&](int32_t x, int32_t y) {
    if (((x ^ y) & 1) == 0) invert_pixel(area, x, y);
  };
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (y < top + 2 || y >= bottom - 2 || x < left + 2 || x >= right - 2) dot(x, y);
}

int16_t document_drag_tracking_handler(int16_t message, bp::WindowRef window, void*,
                                       bp::Drag* drag) {
  auto& t = doc_drag_drop_detail::tracking();
  if (drag == nullptr) return 0;
  switch (message) {
    case bp::kDragTrackingEnterHandler:
      t.accept = drag_has_acceptable_items(*drag);
      break;
    case bp::kDragTrackingEnterWindow:
      t.accept = drag_has_acceptable_items(*drag);
      bp::HideDragHilite(drag);
      break;
    case bp::kDragTrackingInWindow: {
      if (!t.accept) break;
      int32_t h = drag->h, v = drag->v;
      bp::GlobalToLocal(window, &h, &v);
      const bp::RegionRect& b = window->bounds;
      const bool inside = h >= 0 && h < b.right - b.left && v >= 0 && v < b.bottom - b.top;
      if (inside)
        doc_drag_drop_detail::show_feedback(window, *drag, h, v);
      else
        doc_drag_drop_detail::hide_feedback();
      if ((drag->attributes & bp::kDragHasLeftSenderWindow) == 0) break;
      if (inside)
        bp::ShowDragHilite(drag);
      else
        bp::HideDragHilite(drag);
      break;
    }
    case bp::kDragTrackingLeaveWindow:
      doc_drag_drop_detail::hide_feedback();
      bp::HideDragHilite(drag);
      break;
    default:
      break;
  }
  return 0;
}

int32_t copy_selected_layers_to_document(canvas* source, canvas* target) {
  if (source == nullptr || target == nullptr || source == target) return 0;
  std::vector<cruiser*> chosen;
  doc_drag_drop_detail::collect_selected(&source->children, &chosen);
  if (target->current_floater != nullptr) deselect_layers(target, false);
  int32_t copied = 0;
  for (cruiser* original : chosen) {
    cruiser* copy = copy_layer(original, nullptr);
    if (copy == nullptr) break;
    append_child(target, copy);
    offset_layer(copy, original->bounds.top - copy->bounds.top,
                 original->bounds.left - copy->bounds.left);
    update_parent_group_bounds(copy);
    SetCurrentFloater(target, copy);
    doc_drag_drop_detail::record_new_layer_undo(target, copy);
    invalidate_layer(target, copy);
    ++copied;
  }
  if (copied > 0) {
    rebuild_channel_list(target);
    mark_document_changed(target);
  }
  return copied;
}

int16_t document_drag_receive_handler(bp::WindowRef window, void*, bp::Drag* drag) {
  namespace d = doc_drag_drop_detail;
  d::hide_feedback();
  DocumentDragState& state = document_drag_state();
  BwrkEditArea* area = window != nullptr ? AsBwrkEditArea(FindViewOfWindow(window)) : nullptr;
  if (area == nullptr || drag == nullptr || area->document == nullptr) {
    state = {};
    return bp::kDragNotAcceptedErr;
  }
  canvas* target = area->document;
  const bool inside_window = (drag->attributes & bp::kDragInsideSenderWindow) != 0;
  const bool inside_app = (drag->attributes & bp::kDragInsideSenderApplication) != 0;
  int32_t mh = drag->h, mv = drag->v;
  bp::GlobalToLocal(window, &mh, &mv);
  const QDPoint mouse = EditAreaViewToPicture(*area, QDPoint{int16_t(mv), int16_t(mh)});
  int16_t answer = 0;
  const auto add_picture = [&](uint32_t flavor, const std::vector<uint8_t>& bytes) {
    layer* l = layer_from_dropped_picture(flavor, bytes);
    if (l == nullptr) return false;
    add_dropped_layer(target, l, mouse.h, mouse.v);
    return true;
  };
  for (const bp::DragItem& item : drag->items) {
    if (d::is_layer_item(item)) {
      if (!inside_app) continue;
      if (inside_window) {
        int32_t sh = state.start_h, sv = state.start_v;
        bp::GlobalToLocal(window, &sh, &sv);
        const QDPoint from = EditAreaViewToPicture(*area, QDPoint{int16_t(sv), int16_t(sh)});
        const auto dh = int16_t(mouse.h - from.h), dv = int16_t(mouse.v - from.v);
        // Dropped where it started: no move, no undo step, no record.
        if (dh != 0 || dv != 0) {
          move_selected_layers_by(target, dh, dv);
          InvalidateViewRect(*area, state.source_area);
        }
      } else {
        copy_selected_layers_to_document(state.source, target);
      }
      break;
    }
    if (const bp::DragFlavor* f = d::picture_flavor(item)) {
      if (!d::from_another_program(*drag)) continue;
      // Layers of earlier items stay; the drag animates back.
      if (!add_picture(f->type, f->data)) {
        answer = bp::kDragNotAcceptedErr;
        break;
      }
      continue;
    }
    bool ok = true;
    for (const d::PictureFile& file : d::picture_files(item)) {
      std::vector<uint8_t> bytes;
      ok = d::read_file(file.path, size_t(d::kMaxPictureFileBytes), &bytes);
      if (ok && file.flavor == d::kFlavorPICT) {
        if (bytes.size() <= d::kPictFileHeader)
          ok = false;
        else
          bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(d::kPictFileHeader));
      }
      ok = ok && add_picture(file.flavor, bytes);
      if (!ok) break;
    }
    if (!ok) {
      answer = bp::kDragNotAcceptedErr;
      break;
    }
  }
  state = {};
  return answer;
}

int16_t palette_drag_tracking_handler(int16_t, bp::WindowRef, void*, bp::Drag*) {
  return 0;
}

int16_t palette_drag_receive_handler(bp::WindowRef, void*, bp::Drag* drag) {
  if (drag == nullptr || drag->items.empty() || drag->items.front().find(kLayerFlavor) == nullptr)
    return bp::kBadDragFlavorErr;
  return 0;
}

void install_document_drag_handlers(bp::WindowRef window) {
  if (window == nullptr) return;
  bp::InstallTrackingHandler(&document_drag_tracking_handler, window, nullptr);
  bp::InstallReceiveHandler(&document_drag_receive_handler, window, nullptr);
}

void reset_doc_drag_drop_for_tests() {
  ::document_drag_state() = {};
  doc_drag_drop_detail::tracking() = {};
}

}  // namespace bw::views

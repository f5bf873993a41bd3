#include "app/document/selection/FloatingSelection.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionPixels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Pigments.h"
#include "rip/Renderer.h"

using namespace bw::scriptcore;

namespace {

constexpr uint32_t kTop = 0xFF000000u;

// The canvas's own planes sit at the origin whatever its origin fields say.
int16_t origin_h_of(const canvas* document, const picture* p) {
  return p == document ? int16_t(0) : p->origin_h;
}
int16_t origin_v_of(const canvas* document, const picture* p) {
  return p == document ? int16_t(0) : p->origin_v;
}

void write_float_record(canvas* document, bool use_rect, bool copy) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordFloatSelection, 0, kFloatRecordLength);
  const uint8_t flags[2] = {uint8_t(use_rect ? 1 : 0), uint8_t(copy ? 1 : 0)};
  write(flags, 2, 0);
  const QDRect& r = document->target_rect;
  const int16_t rect[4] = {r.top, r.left, r.bottom, r.right};
  write(rect, 8, 1);
}

// A float from a layer merges what floats over it first: its newest piece,
// or the layer itself into its holder; then the holder is the source.
picture* commit_pieces(canvas* document, picture* source) {
  auto* group = dynamic_cast<cruiser_group*>(source);
  if (group != nullptr && !list_is_empty(&group->children)) {
    report_failure(drop_layer(document, floater_of(group->children.previous), false).status());
    return source;
  }
  cruiser* holder = find_layer_parent(document, source);
  const Result<bool> dropped = drop_layer(document, source, false);
  report_failure(dropped.status());
  if (dropped.value_or(false)) {
    if (auto* p = dynamic_cast<picture*>(holder)) return p;
  }
  return source;
}

// Copies one extra plane row by row over the area (plane coordinates of
// the source and of the copy); false when a row fails.
bool copy_plane_rows(TilePictureRef& from, TilePictureRef& to, layer* owner, const QDRect& area,
                     int16_t sh, int16_t sv, int16_t dh, int16_t dv, std::vector<uint32_t>& row,
                     std::vector<uint32_t>& mask, canvas* document, bool depth_masked) {
  if (!from.IsValid()) return true;
  TilePicture* source = from.GetPicture();
  const uint32_t fill = GetPictureFillValue(source);
  if (!to.IsValid() &&
      !to.Create(owner, owner->width, owner->height, int32_t(fill), kPixelARGB, 0, 0.0, 0.0))
    return false;
  const int32_t n = area.right - area.left;
  bool ok = true;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    if (!GetPictureRow(source, int16_t(y - sv), int16_t(area.left - sh), int16_t(n), row.data())) {
      ok = false;
      continue;
    }
    if (depth_masked) {
      ok &=
          GetPictureRow(colour_plane_of(document), int16_t(y), area.left, int16_t(n), mask.data());
      for (int32_t i = 0; i < n; ++i) {
        const int32_t m = int32_t(mask[size_t(i)] >> 24);
        uint32_t& v = row[size_t(i)];
        if (m == 255) {
          v = fill;
        } else if (m != 0) {
          const int32_t low = int32_t(v & 0xFFFFu), f = int32_t(fill & 0xFFFFu);
          const int32_t moved = low + (((f - low) * ((m * 257) >> 2)) >> 14);
          v = (v & 0xFFFF0000u) | (uint32_t(moved) & 0xFFFFu);
        }
      }
    }
    ok &= PutPictureRow(to.GetPicture(), int16_t(y - dv), int16_t(area.left - dh), int16_t(n),
                        row.data());
  }
  return ok;
}

void set_layer_name(canvas* document, layer* l, bool from_canvas) {
  TVXStringUTF8 name;
  if (!from_canvas) {
    if (localized_string(400, 115, &name)) l->name = name;
    return;
  }
  if (!localized_string(1, 239, &name)) return;
  unsigned char counted[256];
  if (name.ToPascalString(counted)) make_unique_layer_name(document, counted, l->name);
}

// Unless a selection tool (2, 4, 5 or 6) is current, the rectangle
// selection tool (4) is chosen.
void ensure_selection_tool() {
  const DocumentToolServices& tools = document_tool_services();
  if (tools.choose_tool == nullptr) return;
  const int16_t id = tools.current_tool != nullptr && tools.tool_id != nullptr
                         ? tools.tool_id(tools.current_tool())
                         : int16_t(-1);
  if (id == 2 || id == 4 || id == 5 || id == 6) return;
  tools.choose_tool(4);
}

void unlink_and_release(layer* l) {
  unlink_floater(l);
  release_cruiser(l);
}

}  // namespace

Status float_selection_to_layer(canvas* document, picture* source, bool use_rect, bool copy,
                                bool switch_tool, bool with_undo) {
  if (document == nullptr || source == nullptr) return Status::from_code(kVXErrUserCancelled);
  with_undo = with_undo && document->undo_disabled == 0;
  layer* l = nullptr;
  bool masked = false;
  {
    ScriptRecordingHold hold;
    if (source != document) {
      source = commit_pieces(document, source);
      deselect_layer(document, false);
    }
    masked = !use_rect || draw_limited(document);
    if (masked && switch_tool) ensure_selection_tool();
    const QDRect wanted = masked ? document->marquee_rect : document->target_rect;
    // Clipped in the source's own coordinates, then back on the canvas.
    const int16_t oh = origin_h_of(document, source), ov = origin_v_of(document, source);
    QDRect area{int16_t(std::clamp<int32_t>(wanted.top - ov, 0, source->height) + ov),
                int16_t(std::clamp<int32_t>(wanted.left - oh, 0, source->width) + oh),
                int16_t(std::clamp<int32_t>(wanted.bottom - ov, 0, source->height) + ov),
                int16_t(std::clamp<int32_t>(wanted.right - oh, 0, source->width) + oh)};
    if (area.top >= area.bottom || area.left >= area.right) {
      update_document_menus();
      return Status::from_code(kVXErrUserCancelled);
    }
    l = new_layer_for_rect(document, area, kTransparentFill);
    if (l == nullptr) return Status::alert(kAlertUndoFailed);
    auto* holder = dynamic_cast<cruiser_group*>(source);
    if (feature_switch_on("Scriblo-UI") || source == document || holder == nullptr)
      append_child(document, l);
    else
      append_child(holder, l);

    const int32_t n = area.right - area.left;
    std::vector<uint32_t> row, mask;
    if (!make_rows(n, {&row, &mask})) {
      unlink_and_release(l);
      return Status::alert(kAlertOutOfMemory);
    }
    TilePicture* from = colour_plane_of(source);
    TilePicture* to = colour_plane_of(l);
    TilePicture* canvas_plane = colour_plane_of(document);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      if (!GetPictureRow(from, int16_t(y - ov), int16_t(area.left - oh), int16_t(n), row.data()))
        continue;
      if (masked) {
        if (GetPictureRow(canvas_plane, int16_t(y), area.left, int16_t(n), mask.data()))
          for (int32_t i = 0; i < n; ++i)
            row[size_t(i)] = (std::max(row[size_t(i)] >> 24, mask[size_t(i)] >> 24) << 24) |
                             (row[size_t(i)] & ~kTop);
      } else {
        make_row_opaque(n, row.data());
      }
      PutPictureRow(to, int16_t(y - l->origin_v), int16_t(area.left - l->origin_h), int16_t(n),
                    row.data());
    }
    if (source != document) {
      for (TilePictureRef picture::*plane :
           {&picture::wet_plane, &picture::wet_paint_plane, &picture::wet_paint_plane_2})
        copy_plane_rows(source->*plane, l->*plane, l, area, oh, ov, l->origin_h, l->origin_v, row,
                        mask, document, false);
    }
    copy_plane_rows(source->depth_plane, l->depth_plane, l, area, oh, ov, l->origin_h, l->origin_v,
                    row, mask, document, masked);

    void* mark = current_undo_mark();
    const QDRect local{int16_t(area.top - ov), int16_t(area.left - oh), int16_t(area.bottom - ov),
                       int16_t(area.right - oh)};
    if (with_undo) {
      auto* source_layer = dynamic_cast<layer*>(source);
      bool pushed = false;
      if (copy)
        pushed = push_undo_entry(document, kUndoFloaterAdded, kRecordFloatSelection, false);
      else if (source == document || source_layer == nullptr)
        pushed = push_undo_entry(document, kUndoPixelsFloaterAdded, kRecordFloatSelection, false);
      else
        pushed =
            push_floater_undo_entry(document, source_layer, false, kRecordFloatSelection, nullptr);
      if (!pushed) {
        unlink_and_release(l);
        return Status::alert(kAlertUndoFailed);
      }
      undo_stack_entry* e = top_undo_entry(document);
      e->kind = copy ? kUndoFloaterAdded : kUndoPixelsFloaterAdded;
      e->floater_link = l;
      if (!copy) save_tiles_for_undo(document, source, local, false);
    }
    if (!copy) {
      bool cleared = true;
      if (masked) {
        cleared = source == document
                      ? clear_area_through_selection(document, document, local,
                                                     document->paper_colour, false, true)
                      : clear_area_through_selection(document, source, local, kTransparentFill,
                                                     true, true);
      } else if (source == document) {
        cleared = make_rows(n, {&row});
        for (int32_t y = local.top; cleared && y < local.bottom; ++y)
          if (GetPictureRow(from, int16_t(y), local.left, int16_t(n), row.data())) {
            for (int32_t i = 0; i < n; ++i)
              row[size_t(i)] = (row[size_t(i)] & kTop) | (document->paper_colour & ~kTop);
            PutPictureRow(from, int16_t(y), local.left, int16_t(n), row.data());
          }
      } else if (auto* source_layer = dynamic_cast<layer*>(source)) {
        fill_layer_rect(source_layer, local, kTransparentFill, true, true);
      }
      // A cut that could not clear its source would act as a copy: it is
      // taken back whole instead.
      if (!cleared) {
        if (with_undo) {
          finish_undo_entry();
          revert_to_undo_mark(mark);
        } else {
          unlink_and_release(l);
        }
        return Status::alert(kAlertOutOfMemory);
      }
      mark_document_changed(document);
    }

    auto* source_layer = dynamic_cast<layer*>(source);
    l->bounds = area;
    l->selection_draw_mode = 0;
    l->masking_options[0] = 0;
    l->masking_options[1] = 1;
    document->current_layer_options[0] = 0;
    document->current_layer_options[1] = 1;
    l->layer_opacity = 0xFFFF;
    l->composite_method = source_layer != nullptr ? source_layer->composite_method : int16_t(0);
    l->depth_method = source_layer != nullptr ? source_layer->depth_method
                                              : int16_t(document->depth_plane.IsValid() ? 1 : 0);
    set_layer_name(document, l, source == document);
    if (masked) {
      if (copy_selected_friskets(l, document)) {
        const LongPoint offset{-int32_t(l->origin_h) * 65536, -int32_t(l->origin_v) * 65536};
        for (ListLinks* f = l->friskets.next; f != &l->friskets; f = f->next) {
          frisket_of(f)->flags &= uint16_t(~kFrisketActive);
          translate_frisket(frisket_of(f), offset);
        }
      }
      apply_frisket_draw_mode(document, 0);
    } else {
      l->plane_rect = {l->content_v, l->content_h, int16_t(l->content_v + (area.bottom - area.top)),
                       int16_t(l->content_h + (area.right - area.left))};
      // The outline over the floated rectangle only: rendering a bounds
      // frisket into the layer's transparency would make the whole margin
      // layer opaque black.
      const int32_t t = int32_t(l->plane_rect.top) * 65536,
                    lf = int32_t(l->plane_rect.left) * 65536;
      const int32_t b = int32_t(l->plane_rect.bottom) * 65536;
      const int32_t r = int32_t(l->plane_rect.right) * 65536;
      const LongPoint corners[5] = {{lf, t}, {r, t}, {r, b}, {lf, b}, {lf, t}};
      if (add_outline_frisket(l, corners, next_outline_name()) != nullptr)
        l->has_bounds_frisket = 1;
    }
    select_layer(document, l, false, false, false);
    if (source_layer != nullptr) update_layer_bounds(source_layer, false);
  }
  if (with_undo) finish_undo_entry();
  write_float_record(document, use_rect, copy);
  rebuild_channel_list(document);
  invalidate_floater(document, l);
  update_document_menus();
  return Status::success();
}

Result<bool> drop_layer(canvas* document, cruiser* floater, bool keep) {
  if (document == nullptr) return false;
  if (floater == nullptr) floater = document->current_floater;
  auto* piece = dynamic_cast<layer*>(floater);
  if (piece == nullptr || piece->kind != kFloaterPixel) return false;
  auto* holder = dynamic_cast<layer*>(find_layer_parent(document, piece));
  if (holder == nullptr || holder == static_cast<picture*>(document) ||
      holder->kind != kFloaterPixel)
    return false;
  TilePicture* piece_plane = colour_plane_of(piece);
  TilePicture* holder_plane = colour_plane_of(holder);
  if (piece_plane == nullptr || holder_plane == nullptr) return false;

  // The piece's bounds in the holder's planes.
  const int32_t dh = piece->origin_h - holder->origin_h, dv = piece->origin_v - holder->origin_v;
  const int32_t top = std::clamp<int32_t>(piece->bounds.top - holder->origin_v, 0, holder->height);
  const int32_t left = std::clamp<int32_t>(piece->bounds.left - holder->origin_h, 0, holder->width);
  const int32_t bottom =
      std::clamp<int32_t>(piece->bounds.bottom - holder->origin_v, 0, holder->height);
  const int32_t right =
      std::clamp<int32_t>(piece->bounds.right - holder->origin_h, 0, holder->width);
  const QDRect area{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  const int32_t n = std::max<int32_t>(right - left, 0);
  // The rows are had before anything changes, so that a refusal leaves
  // nothing to take back (the selection included).
  std::vector<uint32_t> s, d, m;
  if (!make_rows(n, {&s, &d, &m})) return Status::alert(kAlertOutOfMemory);

  invalidate_floater(document, piece);
  const bool with_undo = document->undo_disabled == 0;
  undo_stack_entry* e = nullptr;
  if (with_undo) {
    if (!push_floater_undo_entry(document, holder, false, kUndoCommandDrop, nullptr)) {
      return Status::alert(kAlertUndoFailed);
    }
    e = top_undo_entry(document);
    if (!keep) {
      e->kind = kUndoLifted;
      e->floater_link = piece;
    }
  }
  const bool select = layer_switches().drop_with_mask != 0;
  if (select) {
    if (e != nullptr) {
      e->mask_mode = 1;
      e->saved_marquee = document->marquee_rect;
    }
    clear_marquee_and_friskets(document);
  }
  if (e != nullptr) save_tiles_for_undo(document, holder, area, false);
  Renderer::depth_combine_setup(piece->depth_method);
  const uint32_t opacity = piece->layer_opacity;
  const PigmentColourSettings* tables = pigment_colour_settings;
  const bool dye = piece->composite_method == 1 && tables != nullptr &&
                   tables->absorption_table != nullptr && tables->density_table != nullptr;
  const bool depth = holder->depth_plane.IsValid() && piece->depth_plane.IsValid();
  TilePicture* canvas_plane = colour_plane_of(document);
  for (int32_t y = top; y < bottom && n > 0; ++y) {
    const int16_t py = int16_t(y - dv), px = int16_t(left - dh);
    if (!GetPictureRow(piece_plane, py, px, int16_t(n), s.data()) ||
        !GetPictureRow(holder_plane, int16_t(y), int16_t(left), int16_t(n), d.data()))
      continue;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t sp = s[size_t(i)];
      uint32_t& dp = d[size_t(i)];
      const uint32_t cover = opacity * (255 - (sp >> 24)) + 256;
      const int32_t w = int32_t(cover >> 9);
      if (w == 0) continue;
      if ((dp >> 24) == 255) {
        dp = sp;
        continue;
      }
      uint16_t white, ch[3];
      if (!add_color_white_amount(dp, int32_t(cover >> 16), &white, &ch[0], &ch[1], &ch[2]))
        continue;
      for (int k = 0; k < 3; ++k) {
        const int32_t c = ch[k], sc = int32_t((sp >> (16 - 8 * k)) & 0xFFu);
        if (dye) {
          const int32_t lc = tables->absorption_table[c & 0xFF];
          const int32_t ls = tables->absorption_table[sc];
          ch[k] = tables->density_table[lc + ((w * ls + 0x4000) >> 15)];
        } else {
          ch[k] = uint16_t(c + (((sc - c) * w) >> 15));
        }
      }
      pack_color_white_amount(&dp, white, ch[0], ch[1], ch[2]);
    }
    PutPictureRow(holder_plane, int16_t(y), int16_t(left), int16_t(n), d.data());
    if (select && canvas_plane != nullptr) {
      // The canvas under the piece row, clipped to it.
      const int32_t cy = y + holder->origin_v;
      const int32_t cl = std::max<int32_t>(left + holder->origin_h, 0);
      const int32_t cr = std::min<int32_t>(right + holder->origin_h, document->width);
      if (cy >= 0 && cy < document->height && cl < cr &&
          GetPictureRow(canvas_plane, int16_t(cy), int16_t(cl), int16_t(cr - cl), m.data())) {
        for (int32_t x = cl; x < cr; ++x) {
          const uint32_t t = s[size_t(x - holder->origin_h - left)] >> 24;
          uint32_t& mp = m[size_t(x - cl)];
          if (t < (mp >> 24)) mp = (t << 24) | (mp & ~kTop);
        }
        PutPictureRowTopByte(canvas_plane, int16_t(cy), int16_t(cl), int16_t(cr - cl), m.data());
      }
    }
    if (depth &&
        GetPictureRow(holder->depth_plane.GetPicture(), int16_t(y), int16_t(left), int16_t(n),
                      d.data()) &&
        GetPictureRow(piece->depth_plane.GetPicture(), py, px, int16_t(n), m.data())) {
      Renderer::call_depth_combine_proc(d.data(), m.data(), s.data(), 0, int(n));
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = d[size_t(i)];
        const uint32_t low = std::min<uint32_t>(v & 0xFFFFFFu, 0xFFFFu);
        d[size_t(i)] = (v & kTop) | low;
      }
      PutPictureRow(holder->depth_plane.GetPicture(), int16_t(y), int16_t(left), int16_t(n),
                    d.data());
    }
  }
  if (!keep) {
    if (e != nullptr) {
      auto* record = new (std::nothrow) FloaterMoveRecord{{nullptr, nullptr}, piece, nullptr};
      if (record != nullptr) {
        ListLinks* before = piece->link.previous;
        record->previous = before != &holder->children ? floater_of(before) : nullptr;
        record->parent = holder;
        list_insert_after(e->floater_moves.previous, &record->link);
      }
      unlink_floater(piece);
      list_insert_after(e->held_floaters.previous, &piece->link);
    } else {
      unlink_floater(piece);
      release_cruiser(piece);
    }
    SetCurrentFloater(document, holder);
    rebuild_channel_list(document);
  }
  if (e != nullptr) finish_undo_entry();
  update_layer_bounds(holder, false);
  if (select) {
    document->has_marquee = 1;
    update_marquee_bounds(document, nullptr);
    set_frisket_draw_mode(document, 2);
  }
  update_document_menus();
  if (!keep) invalidate_floater(document, holder);
  return true;
}

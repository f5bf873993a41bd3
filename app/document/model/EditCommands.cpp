#include "app/document/model/EditCommands.h"
#include "app/databinding/FeatureSwitches.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/pdf_image.h"
#include "platform/os/pdf_page.h"
#include "platform/os/seams.h"
#include "platform/toolbox/clipboard.h"
#include "rip/CompositeMethods.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

namespace {

// The progress display with string `index` of table 1.
void begin_progress(int16_t index, const char* fallback) {
  TVXStringUTF8 caption;
  if (!localized_string(1, index, &caption)) caption = fallback;
  ::begin_progress(caption);
}

void mark_changed(canvas* document) {
  MarkDocumentChanged(document, true);
}

void rebuild_layer_commands() {
  rebuild_channel_list();
  update_layer_commands(true);
}

bool has_selection(canvas* document) {
  bool floating = false;
  return document_has_active_selection(document, &floating);
}

TextLayerEditor*& open_editor() {
  static TextLayerEditor* editor = nullptr;
  return editor;
}

bool text_editing() {
  return open_editor() != nullptr;
}

void text_command(int16_t command) {
  if (TextLayerEditor* editor = open_editor()) editor->edit_command(command);
  update_document_menus();
}

void record(const EditRecord& r) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const int16_t option = r.type == kRecordPasteIntoNewPicture ? 1 : 0;
  write_script_record_header(r.type, option, r.positioned ? 12 : 8);
  if (r.positioned) {
    write(&r.left, 2, 1);
    write(&r.top, 2, 1);
  }
}

void record_type(int16_t type) {
  EditRecord r;
  r.type = type;
  record(r);
}

QDRect intersect(const QDRect& a, const QDRect& b) {
  QDRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
  return r;
}

QDRect canvas_rect(const canvas* document) {
  return QDRect{0, 0, document->height, document->width};
}

// A pixel under the selection mask byte m filled: m = 0 takes the fill, 255
// keeps the old pixel, values between mix the bytes in `bytes` (the others
// are kept).
uint32_t fill_through_mask(uint32_t old, uint32_t fill, uint32_t m, uint32_t bytes) {
  uint32_t out = old & ~bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    if (((bytes >> shift) & 0xffu) == 0) continue;
    const uint32_t o = (old >> shift) & 0xffu, f = (fill >> shift) & 0xffu;
    out |= ((o * m + f * (255u - m) + 127u) / 255u) << shift;
  }
  return out;
}

// A layer pixel cleared under the selection mask byte m: wholly selected
// pixels become 0xff000000, partly selected ones more transparent.
uint32_t cut_through_mask(uint32_t old, uint32_t m, uint32_t bytes) {
  return m == 0 ? kTransparentFill : fill_through_mask(old, kTransparentFill, m, bytes);
}

// Gives the clipboard its new content, replacing the old only now: a copy
// that fails on its way leaves the old content and the system clipboard as
// they were.
void commit_content(cruiser* content, canvas* document, ImpastoMap* impasto) {
  EditClipboard& clip = get_clipboard();
  clear_clipboard(clip);
  clip.content = content;
  clip.source_document = document;
  clip.impasto_map = impasto;
  if (document != nullptr) set_clipboard_profile(clip, document->colour_management);
  publish_clipboard_promises();
}

bool selection_is_rectangle(canvas* document) {
  bool is_rect = false;
  return has_active_selection(document, &is_rect) && is_rect;
}

bool clear_fills_with_paper() {
  return edit_options().clear_fills_with_paper;
}

// Gives a copy whose source has a wet-paint record one of its own.
void give_wet_paint_record(picture* copy, const cruiser* source) {
  const auto* p = dynamic_cast<const picture*>(source);
  if (p == nullptr || p->wet_paint_state == nullptr || copy == nullptr) return;
  new_wet_paint_record(copy);
}

// Watches the progress display while a layer is copied, so that a copy the
// user cancelled is told from one that failed.
class CancelWatch {
 public:
  CancelWatch() : cancels_(progress_cancel_count()) {}
  bool cancelled() const { return progress_cancel_count() != cancels_; }

 private:
  uint32_t cancels_;
};

// Fills the layer's pixels under the canvas rectangle with `value`: all of
// them for a plain rectangle (the extra planes emptied too), through the
// canvas's selection mask for a shaped selection. Made transparent, a
// partly selected pixel only becomes more transparent.
void fill_layer_area(canvas* document, layer* l, const QDRect& area, uint32_t value, bool shaped) {
  const QDRect r = intersect(qd_rect_offset(area, -l->origin_h, -l->origin_v),
                             QDRect{0, 0, l->height, l->width});
  const int16_t w = rect_width(r);
  if (w <= 0 || rect_height(r) <= 0) return;
  if (!shaped) {
    fill_layer_rect(l, r, value, true, false);
    return;
  }
  std::vector<uint32_t> row(static_cast<size_t>(w)), mask(row.size());
  TilePicture* plane = l->colour_plane.GetPicture();
  for (int16_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRowClipped(plane, y, r.left, w, row.data());
    ReadPictureRowClipped(document->colour_plane.GetPicture(),
                          static_cast<int16_t>(y + l->origin_v),
                          static_cast<int16_t>(r.left + l->origin_h), w, mask.data());
    for (int16_t i = 0; i < w; ++i) {
      uint32_t& p = row[size_t(i)];
      const uint32_t m = mask[size_t(i)] >> 24;
      p = value == kTransparentFill ? cut_through_mask(p, m, 0xff000000u)
                                    : fill_through_mask(p, value, m, 0xffffffffu);
    }
    WritePictureRow(plane, y, r.left, w, row.data());
  }
}

// The canvas's pixels under the rectangle take the paper colour's colour
// bytes, through the selection mask for a shaped selection; the mask stays.
void fill_canvas_area(canvas* document, const QDRect& area, bool shaped) {
  const int16_t w = rect_width(area);
  if (w <= 0) return;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  TilePicture* plane = document->colour_plane.GetPicture();
  const uint32_t paper = document->paper_colour;
  for (int16_t y = area.top; y < area.bottom; ++y) {
    ReadPictureRowClipped(plane, y, area.left, w, row.data());
    for (uint32_t& p : row)
      p = shaped ? fill_through_mask(p, paper, p >> 24, 0x00ffffffu)
                 : (p & 0xff000000u) | (paper & 0x00ffffffu);
    WritePictureRow(plane, y, area.left, w, row.data());
  }
}

// Copies one of the target's extra planes into the copy over the canvas
// rectangle R. With a shaped selection (canvas mask byte m), values under
// unselected pixels take the plane's fill value (not in a liquid-ink wet
// plane, `keep_values`); in a depth plane of pixel kind 2 partly selected
// values blend toward the fill.
bool copy_extra_plane(canvas* document, picture* target, TilePictureRef& from, picture* copy,
                      TilePictureRef& to, const QDRect& r, bool shaped, bool keep_values) {
  if (!from.IsValid()) return true;
  if (!to.IsValid()) {
    to.CreateLike(copy, copy->width, copy->height, from);
    if (!to.IsValid()) return false;
  }
  TilePicture* src = from.GetPicture();
  const uint32_t fill = GetPictureFillValue(src);
  const bool depth_kind = GetPictureKind(src) == 2;
  const int16_t w = rect_width(r);
  std::vector<uint32_t> row(static_cast<size_t>(w)), mask(static_cast<size_t>(w));
  for (int16_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRowClipped(src, static_cast<int16_t>(y - target->origin_v),
                          static_cast<int16_t>(r.left - target->origin_h), w, row.data());
    if (shaped && !keep_values) {
      ReadPictureRowClipped(document->colour_plane.GetPicture(), y, r.left, w, mask.data());
      for (int16_t i = 0; i < w; ++i) {
        const uint32_t m = mask[static_cast<size_t>(i)] >> 24;
        uint32_t& v = row[static_cast<size_t>(i)];
        if (m == 255) {
          v = fill;
        } else if (m != 0 && depth_kind) {
          const uint32_t weight = m * 257u;
          const uint32_t blended =
              ((fill & 0xffffu) * weight + (65535u - weight) * (v & 0xffffu) + 32768u) >> 16;
          v = (v & 0xffff0000u) | blended;
        }
      }
    }
    WritePictureRow(to.GetPicture(), y - copy->origin_v, r.left - copy->origin_h, w, row.data());
  }
  return true;
}

// Copy of a selection: a new layer of the target's kind over the marquee
// with the target's pixels seen through the selection, its extra planes,
// wet-paint record and (shaped) friskets. *impasto receives a copy of the
// document's impasto lighting when depth comes with it.
Result<layer*> copy_selection(canvas* document, picture* target, bool layer_target, bool shaped,
                              ImpastoMap** impasto) {
  const QDRect r = intersect(document->marquee_rect, canvas_rect(document));
  const int16_t h = rect_height(r), w = rect_width(r);
  if (h <= 0 || w <= 0) return Status::from_code(kVXErrUserCancelled);
  std::vector<uint32_t> row, mask;
  try {
    row.resize(static_cast<size_t>(w));
    mask.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  layer* copy = nullptr;
  // A wet layer's maker reports why it made nothing (its buffers' memory):
  // that is the copy's answer, rather than a failed undo after it.
  FailureScope maker;
  if (layer_target && target->kind == kFloaterWaterColour &&
      document_wet_media_services().new_watercolor_layer != nullptr) {
    copy = document_wet_media_services().new_watercolor_layer(document, &r);
  } else if (layer_target && target->kind == kFloaterLiquidInk &&
             document_wet_media_services().new_liquid_ink_layer != nullptr) {
    copy = document_wet_media_services().new_liquid_ink_layer(document, &r);
  } else {
    copy = new_layer(h, w, kTransparentFill);
    if (copy != nullptr) {
      copy->origin_h = r.left;
      copy->origin_v = r.top;
    }
  }
  if (copy == nullptr) return maker.failed() ? maker.take() : Status::alert(kAlertUndoFailed);
  maker.pass_on();
  copy->bounds = r;
  TilePicture* src = target->colour_plane.GetPicture();
  TilePicture* canvas_plane = document->colour_plane.GetPicture();
  for (int16_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRowClipped(src, static_cast<int16_t>(y - target->origin_v),
                          static_cast<int16_t>(r.left - target->origin_h), w, row.data());
    if (layer_target && shaped) {
      // The canvas's top bytes are the selection mask (255 outside): each
      // pixel keeps the larger of its transparency and the mask.
      ReadPictureRowClipped(canvas_plane, y, r.left, w, mask.data());
      for (int16_t i = 0; i < w; ++i) {
        uint32_t& p = row[static_cast<size_t>(i)];
        const uint32_t t = std::max(p >> 24, mask[static_cast<size_t>(i)] >> 24);
        p = (t << 24) | (p & 0x00ffffffu);
      }
    }
    if (!WritePictureRow(copy->colour_plane.GetPicture(), y - copy->origin_v,
                         r.left - copy->origin_h, w, row.data())) {
      release_cruiser(copy);
      return Status::alert(kAlertOutOfMemory);
    }
  }
  const bool liquid = layer_target && target->kind == kFloaterLiquidInk;
  bool ok = copy_extra_plane(document, target, target->depth_plane, copy, copy->depth_plane, r,
                             shaped, false) &&
            copy_extra_plane(document, target, target->wet_plane, copy, copy->wet_plane, r, shaped,
                             liquid) &&
            copy_extra_plane(document, target, target->wet_paint_plane, copy, copy->wet_paint_plane,
                             r, shaped, false) &&
            copy_extra_plane(document, target, target->wet_paint_plane_2, copy,
                             copy->wet_paint_plane_2, r, shaped, false);
  if (!ok) {
    release_cruiser(copy);
    return Status::alert(kAlertOutOfMemory);
  }
  // Impasto depth brings the document's lighting with it.
  if (target->depth_plane.IsValid() && GetPictureKind(target->depth_plane.GetPicture()) == 2 &&
      document->depth_plane.IsValid() && document->impasto_shown != 0 &&
      document->emap != nullptr && document_wet_media_services().copy_impasto_map != nullptr) {
    Result<ImpastoMap*> lighting = document_wet_media_services().copy_impasto_map(document->emap);
    if (!lighting.ok()) {
      release_cruiser(copy);
      return lighting.status();
    }
    *impasto = lighting.value();
  }
  give_wet_paint_record(copy, target);
  if (shaped) {
    // The selection's friskets go with the copy, placed on its corner.
    if (copy_selected_friskets(copy, document))
      translate_selected_friskets(copy, -int32_t{r.left} * 65536, -int32_t{r.top} * 65536);
    copy->feathered = target->feathered;
    copy->feather = target->feather;
  } else {
    copy->feathered = 0;
    copy->feather = 0;
  }
  copy->resolution = document->resolution;
  std::copy(std::begin(document->resolution_settings), std::end(document->resolution_settings),
            copy->resolution_settings);
  copy->selection_in_pixels = target->selection_in_pixels;
  if (layer_target) {
    const auto* tl = static_cast<const layer*>(target);
    copy->layer_opacity = tl->layer_opacity;
    copy->depth_method = tl->depth_method;
  } else {
    copy->layer_opacity = 0xFFFF;
    copy->masking_options[0] = 0;
    copy->masking_options[1] = 1;
    copy->depth_method = 1;
  }
  return copy;
}

// The rectangle of the composite copy: the marquee clipped to the canvas,
// the whole canvas without a selection.
QDRect merged_rect(canvas* document, bool selection) {
  if (!selection) return canvas_rect(document);
  return intersect(document->marquee_rect, canvas_rect(document));
}

uint32_t& published_change_count() {
  static uint32_t count = 0;
  return count;
}

bool provide_promise(uint32_t flavor, void*) {
  return provide_clipboard_flavor(flavor) == 0;
}

}  // namespace

void link_new_layer(canvas* document, cruiser* copy) {
  cruiser* current = document->current_floater;
  if (current == nullptr) {
    append_child(document, copy);
    return;
  }
  cruiser* parent = find_layer_parent(document, current);
  if (parent == nullptr) parent = document;
  const bool nested =
      parent != document && parent->kind == kFloaterPixel && current->kind == kFloaterPixel;
  if (nested) {
    TVXStringUTF8 name;
    if (localized_string(400, 115, &name)) copy->name = name;
  }
  insert_child_after(static_cast<cruiser_group*>(parent), current, copy);
  current->selected = 0;
  if (nested) report_failure(drop_layer(document, current, false).status());
}

// --- The clipboard record ---

EditClipboard& get_clipboard() {
  static EditClipboard clipboard;
  return clipboard;
}

void clear_clipboard(EditClipboard& clipboard) {
  release_cruiser(clipboard.content);
  clipboard.content = nullptr;
  clipboard.source_document = nullptr;
  if (clipboard.colour_profile != nullptr &&
      document_colour_management_services().release_colour_management != nullptr)
    document_colour_management_services().release_colour_management(clipboard.colour_profile);
  clipboard.colour_profile = nullptr;
  if (clipboard.impasto_map != nullptr && document_wet_media_services().delete_emap != nullptr)
    document_wet_media_services().delete_emap(clipboard.impasto_map);
  clipboard.impasto_map = nullptr;
}

void set_clipboard_profile(EditClipboard& clipboard, const ColourManagement* cm) {
  if (cm == nullptr || document_colour_management_services().copy_colour_management == nullptr)
    return;
  ColourManagement* copy = document_colour_management_services().copy_colour_management(cm);
  if (copy == nullptr) return;
  if (clipboard.colour_profile != nullptr &&
      document_colour_management_services().release_colour_management != nullptr)
    document_colour_management_services().release_colour_management(clipboard.colour_profile);
  clipboard.colour_profile = copy;
}

void set_open_text_editor(TextLayerEditor* editor) {
  open_editor() = editor;
}

TextLayerEditor* open_text_editor() {
  return open_editor();
}

EditOptions& edit_options() {
  static EditOptions options;
  return options;
}

void reset_edit_commands_for_tests() {
  open_editor() = nullptr;
  edit_options() = EditOptions{};
  EditClipboard& clip = get_clipboard();
  clear_clipboard(clip);
  clip.own_content_promised = false;
  clip.paste_in_place = false;
  bw::platform::reset_clipboard_for_tests();
}

// --- Helpers ---

void clip_copy_rects(int16_t* sx, int16_t* sy, int16_t* dx, int16_t* dy, int16_t* width,
                     int16_t* height, int16_t source_width, int16_t source_height,
                     int16_t destination_width, int16_t destination_height) {
  auto clip = [](int16_t* s, int16_t* d, int16_t* size, int16_t s_limit, int16_t d_limit) {
    int32_t sv = *s, dv = *d, n = *size;
    const int32_t shift = std::max({0, -sv, -dv});
    sv += shift;
    dv += shift;
    n -= shift;
    n = std::min({n, s_limit - sv, d_limit - dv});
    *s = static_cast<int16_t>(sv);
    *d = static_cast<int16_t>(dv);
    *size = static_cast<int16_t>(std::max(0, n));
  };
  clip(sx, dx, width, source_width, destination_width);
  clip(sy, dy, height, source_height, destination_height);
}

bool make_rect_transparent(layer* l, const QDRect& rect) {
  if (l == nullptr || !l->colour_plane.IsValid()) return false;
  const QDRect r = intersect(rect, QDRect{0, 0, l->height, l->width});
  const int16_t w = rect_width(r);
  if (w <= 0 || rect_height(r) <= 0) return true;
  std::vector<uint32_t> row;
  try {
    row.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    show_document_alert(kAlertOutOfMemory);
    return false;
  }
  TilePicture* plane = l->colour_plane.GetPicture();
  bool ok = true;
  for (int16_t y = r.top; y < r.bottom; ++y) {
    ok = ReadPictureRow(plane, y, r.left, w, row.data()) && ok;
    for (uint32_t& p : row) p |= 0xff000000u;
    ok = WritePictureRow(plane, y, r.left, w, row.data()) && ok;
  }
  return ok;
}

// --- The system clipboard ---

void sync_pasteboard() {
  bw::platform::SynchronizeClipboard();
}

bool clear_pasteboard() {
  if (bw::platform::ClearClipboard()) return true;
  show_document_alert(kAlertClipboardClearFailed);
  return false;
}

namespace {

bool alpha_option_on() {
  return edit_options().clipboard_with_alpha;
}

// One row of an RGBA image for the picture codec, as 32-bit pixels with red
// in bits 16-23, green in 8-15 and blue in 0-7 (a picture has no alpha).
bool pict_row_of_image(void* context, int32_t y, uint32_t* pixels) {
  const auto* image = static_cast<const RgbaImage*>(context);
  if (y < 0 || y >= image->height) return false;
  const uint8_t* from = image->rgba.data() + static_cast<size_t>(y) * image->width * 4u;
  for (int32_t x = 0; x < image->width; ++x, from += 4)
    pixels[x] = uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
  return true;
}

}  // namespace

void publish_clipboard_promises() {
  namespace p = bw::platform;
  sync_pasteboard();
  clear_pasteboard();
  // Only flavours something here can produce are promised: a promise that
  // is always refused would leave the requester with nothing.
  p::PromiseClipboardFlavor(p::kFlavorPDF, provide_promise, nullptr);
  if (alpha_option_on() && document_format_services().encode_native_picture != nullptr)
    p::PromiseClipboardFlavor(p::kFlavorTIFF, provide_promise, nullptr);
  if (document_quickdraw_services().encode_pict != nullptr)
    p::PromiseClipboardFlavor(p::kFlavorPICT, provide_promise, nullptr);
  published_change_count() = p::ClipboardChangeCount();
  get_clipboard().own_content_promised = true;
  update_clipboard_commands();
}

bool render_clipboard_layer(layer* l, RgbaImage* out, ImpastoMap* impasto, bool progress) {
  if (l == nullptr || !l->colour_plane.IsValid()) return false;
  const int32_t w = rect_width(l->bounds), h = rect_height(l->bounds);
  if (w <= 0 || h <= 0) return false;
  // Impasto lights the exported rows by the layer's depth, the row above
  // serving as the previous depth row (zero above the first).
  Renderer::CEmap* lighting = nullptr;
  if (impasto != nullptr && l->depth_plane.IsValid() &&
      document_wet_media_services().impasto_lighting != nullptr)
    lighting = document_wet_media_services().impasto_lighting(impasto);
  std::vector<uint32_t> row, depth, previous;
  try {
    row.resize(static_cast<size_t>(w));
    if (lighting != nullptr) {
      depth.assign(static_cast<size_t>(w), 0);
      previous.assign(static_cast<size_t>(w), 0);
    }
    out->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  out->width = w;
  out->height = h;
  TilePicture* plane = l->colour_plane.GetPicture();
  uint8_t* d = out->rgba.data();
  for (int32_t y = 0; y < h; ++y) {
    const auto py = static_cast<int16_t>(l->bounds.top + y - l->origin_v);
    const auto px = static_cast<int16_t>(l->bounds.left - l->origin_h);
    ReadPictureRowClipped(plane, py, px, static_cast<int16_t>(w), row.data());
    if (lighting != nullptr) {
      ReadPictureRowClipped(l->depth_plane.GetPicture(), py, px, static_cast<int16_t>(w),
                            depth.data());
      Renderer::apply_impasto_alpha(lighting, row.data(), depth.data(), previous.data(), w, false);
      depth.swap(previous);
    }
    if (progress) update_progress(static_cast<float>(y + 1) / static_cast<float>(h));
    for (uint32_t p : row) {
      // Layer pixels hold transparency (255 - alpha) in their top byte.
      *d++ = static_cast<uint8_t>(p >> 16);
      *d++ = static_cast<uint8_t>(p >> 8);
      *d++ = static_cast<uint8_t>(p);
      *d++ = static_cast<uint8_t>(255u - (p >> 24));
    }
  }
  return true;
}

int32_t provide_clipboard_flavor(uint32_t flavor) {
  namespace p = bw::platform;
  EditClipboard& clip = get_clipboard();
  cruiser* c = clip.content;
  const bool layer_kind =
      c != nullptr && (c->kind == kFloaterPixel || c->kind == kFloaterPlugin ||
                       c->kind == kFloaterWaterColour || c->kind == kFloaterLiquidInk);
  // The program's own clipboard stays as it is whatever happens here, so a
  // refused flavour never makes a later import replace it (the promise
  // flag is dropped only when the system clipboard changes hands).
  if (!layer_kind) return kBadFlavorStatus;
  // A flavour nothing can produce is refused before any work (and without
  // an alert): PICT needs the picture codec, TIFF the option and an encoder.
  const bool pict =
      flavor == p::kFlavorPICT && document_quickdraw_services().encode_pict != nullptr;
  const bool tiff = flavor == p::kFlavorTIFF && alpha_option_on() &&
                    document_format_services().encode_native_picture != nullptr;
  if (flavor != p::kFlavorPDF && !pict && !tiff) return kBadFlavorStatus;
  RgbaImage picture;
  std::vector<uint8_t> data;
  set_document_cursor(kBusyCursor);
  const int64_t pixels = int64_t{rect_width(c->bounds)} * rect_height(c->bounds);
  if (!EnsureTileMemory(GetTileManager(), pixels * 4 + 640000)) {
    show_document_alert(kAlertFlavorFailed);
    return kBadFlavorStatus;
  }
  begin_progress(65, "Copying to the clipboard");
  const bool rendered =
      render_clipboard_layer(static_cast<layer*>(c), &picture, clip.impasto_map, true);
  end_progress();
  // Without an installed encoder, PDF is written here; TIFF needs one.
  auto encode = document_format_services().encode_native_picture;
  bool encoded = false;
  if (rendered && pict) {
    encoded = document_quickdraw_services().encode_pict(picture.height, picture.width,
                                                        &pict_row_of_image, &picture, &data);
  } else if (rendered) {
    encoded = encode != nullptr
                  ? encode(picture, flavor, &data)
                  : flavor == p::kFlavorPDF && p::EncodeImagePDF(picture.width, picture.height,
                                                                 picture.rgba.data(), &data);
  }
  if (!encoded || data.empty()) {
    show_document_alert(kAlertFlavorFailed);
    return kBadFlavorStatus;
  }
  return p::PutClipboardFlavor(flavor, data.data(), data.size()) ? 0 : kBadFlavorStatus;
}

bool import_size_acceptable(double width, double height, int32_t* w, int32_t* h) {
  if (!(width >= 1.0) || !(height >= 1.0)) return false;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
  const int32_t wi = static_cast<int32_t>(width), hi = static_cast<int32_t>(height);
  if (wi < 1 || hi < 1 || int64_t{wi} * hi > kMaxImportPixels) return false;
  *w = wi;
  *h = hi;
  return true;
}

int32_t count_pasteable_items() {
  if (feature_switch_on("Scriblo-UI")) return 0;
  // What this program promised is its own content, not a foreign image.
  if (get_clipboard().own_content_promised &&
      bw::platform::ClipboardChangeCount() == published_change_count())
    return 0;
  return bw::platform::ClipboardFlavorSize(bw::platform::kFlavorPDF) > 0 ? 1 : 0;
}

namespace {

// Nothing taken, nothing to tell: the clipboard holds our own content, or
// no picture, or memory for it cannot be made.
Status nothing_imported() {
  return Status::from_code(kVXErrUserCancelled);
}

}  // namespace

Status import_pasteboard_image() {
  namespace p = bw::platform;
  EditClipboard& clip = get_clipboard();
  // While the system clipboard still holds what we put there, the
  // program's own content is the richer one (whatever flavour was served
  // or refused meanwhile) and stays.
  sync_pasteboard();
  if (clip.own_content_promised) {
    if (p::ClipboardChangeCount() == published_change_count()) return nothing_imported();
    clip.own_content_promised = false;
  }
  // Another program has the system clipboard. PICT data is not read on this
  // system: only PDF is taken in; anything else means the program's own
  // content is no longer what was copied last, and it goes.
  std::vector<uint8_t> data;
  if (!p::GetClipboardFlavor(p::kFlavorPDF, data) || data.empty()) {
    clear_clipboard(clip);
    return nothing_imported();
  }
  if (!EnsureTileMemory(GetTileManager(), static_cast<int64_t>(data.size()) * 3 / 2 + 640000))
    return nothing_imported();
  double pw = 0, ph = 0;
  int32_t w = 0, h = 0;
  if (!p::PdfFirstPageSize(data.data(), data.size(), &pw, &ph)) {
    return Status::alert(kAlertImportFailed);
  }
  if (!import_size_acceptable(pw, ph, &w, &h)) {
    return Status::alert(kAlertImportFailed);
  }
  set_document_cursor(kBusyCursor);
  RgbaImage page;
  page.width = w;
  page.height = h;
  const bool drawn = p::DrawPdfFirstPage(data.data(), data.size(), w, h, &page.rgba);
  if (!drawn || page.width != w || page.height != h ||
      page.rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4u) {
    return Status::alert(kAlertImportFailed);
  }
  layer* l = new_layer(h, w, kTransparentFill);
  if (l == nullptr) {
    return Status::alert(kAlertImportFailed);
  }
  std::vector<uint32_t> row(static_cast<size_t>(w));
  const uint8_t* s = page.rgba.data();
  begin_progress(66, "Importing the clipboard");
  for (int32_t y = 0; y < h; ++y) {
    update_progress(static_cast<float>(y + 1) / static_cast<float>(h));
    for (int32_t x = 0; x < w; ++x, s += 4)
      row[static_cast<size_t>(x)] =
          (uint32_t(255u - s[3]) << 24) | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
    if (!WritePictureRow(l->colour_plane.GetPicture(), y, 0, w, row.data())) {
      end_progress();
      release_cruiser(l);
      return Status::alert(kAlertImportFailed);
    }
  }
  end_progress();
  l->masking_options[0] = 0;
  l->masking_options[1] = 1;
  l->layer_opacity = 0xFFFF;
  l->feathered = 0;
  l->feather = 0;
  l->composite_method = 0;
  l->depth_method = 0;
  l->origin_h = 0;
  l->origin_v = 0;
  l->bounds = QDRect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  TVXStringUTF8 name;
  if (localized_string(1, 357, &name)) l->name = name;
  clear_clipboard(clip);
  clip.content = l;
  clip.source_document = nullptr;
  clip.own_content_promised = false;
  return Status::success();
}

void import_pasteboard() {
  // The program's activation or the Paste command that began the import
  // tells why a picture on the system clipboard could not be had.
  report_unless_cancelled(import_pasteboard_image());
  update_clipboard_commands();
}

bool clipboard_conversion_allowed() {
  return true;
}

int16_t check_pasteboard_text() {
  const int32_t length = pasteboard_text_length();
  if (length <= 0) return 0;
  const int64_t bytes = int64_t{length} + 2;
  if (EnsureTileMemory(GetTileManager(), bytes)) {
    // One allocation of that size, given straight back: a paste of the text
    // will find the memory.
    std::unique_ptr<uint8_t[]> probe(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
  }
  return 0;
}

int32_t copy_pasteboard_text(std::string* utf8) {
  sync_pasteboard();
  std::vector<uint8_t> text;
  utf8->clear();
  if (!bw::platform::GetClipboardFlavor(bw::platform::kFlavorUTF8Text, text)) return 0;
  const auto end = std::find(text.begin(), text.end(), uint8_t{0});
  utf8->assign(text.begin(), end);
  return static_cast<int32_t>(utf8->size());
}

int32_t pasteboard_text_length() {
  if (feature_switch_on("Scriblo-UI")) return 0;
  std::string text;
  return copy_pasteboard_text(&text);
}

bool put_pasteboard_text(const std::string& utf8) {
  sync_pasteboard();
  if (!clear_pasteboard()) return false;
  get_clipboard().own_content_promised = false;
  return bw::platform::PutClipboardFlavor(bw::platform::kFlavorUTF8Text, utf8.c_str(),
                                          utf8.size() + 1);
}

// --- Published states ---

void update_clipboard_commands() {
  auto a = [](int16_t id) -> int16_t {
    auto f = document_menu_services().command_availability;
    return f != nullptr ? f(id) : 0;
  };
  canvas* document = get_current_picture();
  const bool a2 = document != nullptr;
  const bool a27 = a2 && (has_selection(document) || document->current_floater != nullptr);
  const bool a79 = get_clipboard().content != nullptr || pasteboard_text_length() > 0;
  const bool copy = a27 && a(17) == 0 && a(1) == 0;
  const int16_t a28 = a(28);
  const bool cut = copy && (a28 == 0 || a28 == 2);
  DocumentDataSources& s = document_data_sources();
  s.enable_copy.SetValue(copy);
  s.enable_cut.SetValue(cut);
  s.enable_paste.SetValue(a2 && a79);
}

// --- Commands ---

bool copy_command() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (text_editing()) {
    text_command(kEditCopy);
    return false;
  }
  cruiser* current = document->current_floater;
  const bool selection = has_selection(document);
  if (!selection && current == nullptr) return false;  // nothing to copy
  cruiser* content = nullptr;
  ImpastoMap* impasto = nullptr;
  if (!selection || (current != nullptr && !is_pixel_kind(current))) {
    CancelWatch watch;
    content = copy_layer(current, nullptr);
    if (content == nullptr) {
      if (!watch.cancelled()) show_document_alert(kAlertOutOfMemory);
      return false;
    }
  } else {
    picture* target = current != nullptr ? static_cast<picture*>(current) : document;
    const Result<layer*> copied = copy_selection(document, target, current != nullptr,
                                                 !selection_is_rectangle(document), &impasto);
    if (!copied.ok()) {
      report_unless_cancelled(copied.status());
      return false;
    }
    content = copied.value();
  }
  commit_content(content, document, impasto);
  record_type(kRecordCopy);
  update_clipboard_commands();
  return true;
}

bool copy_merged_command() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  const bool selection = has_selection(document);
  if (!selection && document->current_floater == nullptr) return false;
  const QDRect r = merged_rect(document, selection);
  const int16_t h = rect_height(r), w = rect_width(r);
  if (h <= 0 || w <= 0) return false;
  std::vector<uint32_t> row, mask;
  try {
    row.resize(static_cast<size_t>(w));
    mask.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    show_document_alert(kAlertOutOfMemory);
    return false;
  }
  layer* copy = new_layer(h, w, kTransparentFill);
  if (copy == nullptr) {
    show_document_alert(kAlertUndoFailed);
    return false;
  }
  copy->origin_h = r.left;
  copy->origin_v = r.top;
  copy->bounds = r;
  CompositeRows rows(document, r.left, w, false, false, false);
  for (int16_t y = r.top; y < r.bottom; ++y) {
    rows.Row(y, row.data());
    if (selection) {
      ReadPictureRowClipped(document->colour_plane.GetPicture(), y, r.left, w, mask.data());
      for (int16_t i = 0; i < w; ++i)
        row[size_t(i)] = (mask[size_t(i)] & 0xff000000u) | (row[size_t(i)] & 0x00ffffffu);
    } else {
      set_row_top_byte(row.data(), 0, w);
    }
    if (!WritePictureRow(copy->colour_plane.GetPicture(), y - r.top, 0, w, row.data())) {
      release_cruiser(copy);
      show_document_alert(kAlertOutOfMemory);
      return false;
    }
  }
  copy->resolution = document->resolution;
  std::copy(std::begin(document->resolution_settings), std::end(document->resolution_settings),
            copy->resolution_settings);
  copy->selection_in_pixels = document->selection_in_pixels;
  copy->feathered = 0;
  copy->feather = 0;
  copy->layer_opacity = 0xFFFF;
  copy->masking_options[0] = 0;
  copy->masking_options[1] = 1;
  commit_content(copy, document, nullptr);
  record_type(kRecordCopyMerged);
  update_clipboard_commands();
  return true;
}

bool cut_command() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (text_editing()) {
    text_command(kEditCut);
    return false;
  }
  bool cut = false;
  {
    ScriptRecordingHold hold;
    cruiser* current = document->current_floater;
    const bool selection = has_selection(document);
    const bool shaped = selection && !selection_is_rectangle(document);
    const QDRect marquee = intersect(document->marquee_rect, canvas_rect(document));
    if (current != nullptr && !is_pixel_kind(current)) {
      // Groups, shapes, plug-in and text layers leave whole, which waits
      // for the selection commands: nothing is cut.
    } else if (current != nullptr && (current->kind != kFloaterPixel || selection)) {
      auto* l = static_cast<layer*>(current);
      const bool wet = current->kind != kFloaterPixel;
      if (copy_command()) {
        // The layer's colour tiles are saved whichever channel is current:
        // they are what the fill changes.
        save_layer_rect_for_undo(document, l, nullptr, false, kRecordCut);
        const QDRect area = selection ? marquee : l->bounds;
        const bool paper = !wet && clear_fills_with_paper();
        fill_layer_area(document, l, area, paper ? document->paper_colour : kTransparentFill,
                        shaped);
        finish_undo_entry();
        if (!paper) update_layer_bounds(l, false);
        mark_changed(document);
        invalidate_picture_rect(document, area);
        cut = true;
      }
    } else if (current == nullptr && selection) {
      if (copy_command()) {
        save_rect_for_undo(document, marquee, kRecordCut);
        fill_canvas_area(document, marquee, shaped);
        finish_undo_entry();
        mark_changed(document);
        invalidate_picture_rect(document, marquee);
        cut = true;
      }
    }
  }
  update_document_menus();
  if (cut) record_type(kRecordCut);
  update_clipboard_commands();
  return cut;
}

bool paste_command(bool positioned, int16_t left, int16_t top) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  // A document shown in a window needs the current view to centre on.
  if (document->edit_area != nullptr && current_edit_area() == nullptr) return false;
  if (text_editing()) {
    text_command(kEditPaste);
    return false;
  }
  EditClipboard& clip = get_clipboard();
  cruiser* content = clip.content;
  if (content == nullptr) return false;
  QDRect dest{};
  {
    ScriptRecordingHold hold;
    set_document_cursor(kBusyCursor);
    if (content->kind == kFloaterGroup) update_group_bounds(content);
    const int16_t h = rect_height(content->bounds), w = rect_width(content->bounds);
    if (positioned) {
      dest = QDRect{top, left, static_cast<int16_t>(top + h), static_cast<int16_t>(left + w)};
    } else if (clip.paste_in_place && clip.source_document == document) {
      dest = content->bounds;
    } else {
      const int32_t cx = (document->picture_centre.x + 0x8000) >> 16;
      const int32_t cy = (document->picture_centre.y + 0x8000) >> 16;
      const auto t = static_cast<int16_t>(cy - h / 2), l = static_cast<int16_t>(cx - w / 2);
      dest = QDRect{t, l, static_cast<int16_t>(t + h), static_cast<int16_t>(l + w)};
    }
    // Impasto depth shows in the document it lands in. Without a map the
    // layer is pasted all the same, its depth kept, and the reason told.
    if (const auto* cl = dynamic_cast<const layer*>(content);
        cl != nullptr && cl->depth_method != 0 && cl->depth_plane.IsValid() &&
        GetPictureKind(cl->depth_plane.GetPicture()) == 2 &&
        document_wet_media_services().ensure_impasto_map != nullptr) {
      if (const Status mapped = document_wet_media_services().ensure_impasto_map(document);
          mapped.ok())
        document->impasto_shown = 1;
      else
        report_failure(mapped);
    }
    cruiser* copy = copy_layer(content, &dest);
    if (copy == nullptr) {
      update_document_menus();
      return false;
    }
    give_wet_paint_record(dynamic_cast<picture*>(copy), content);
    if (copy->kind == kFloaterText) text_kind().bind_to_document(copy, document);
    copy->selected = 1;
    if (is_pixel_kind(copy)) set_default_layer_name(copy, document);
    if (copy->kind == kFloaterPlugin) plugin_layer_kind().bind_to_document(copy, document);
    link_new_layer(document, copy);
    SetCurrentFloater(document, copy);
    if (copy->kind == kFloaterGroup) update_group_bounds(copy);
    if (push_undo_entry(document, kUndoFloaterAdded, kRecordPaste, false)) {
      undo_stack_entry* entry = top_undo_entry(document);
      if (entry != nullptr) {
        entry->held_floater = nullptr;
        entry->floater_link = copy;
      }
    }
    invalidate_picture_rect(document, copy->bounds);
    if (auto choose = document_tool_services().choose_tool) choose(kLayerAdjusterTool);
    rebuild_layer_commands();
  }
  update_document_menus();
  EditRecord r;
  r.type = kRecordPaste;
  r.positioned = true;
  r.left = dest.left;
  r.top = dest.top;
  record(r);
  update_clipboard_commands();
  return true;
}

int16_t take_new_picture_number() {
  static int16_t counter = 1;
  const int16_t number = counter;
  counter = static_cast<int16_t>(counter + 1);
  return number;
}

bool paste_in_place_command() {
  EditClipboard& clip = get_clipboard();
  clip.paste_in_place = true;
  const bool ok = paste_command(false, 0, 0);
  clip.paste_in_place = false;
  return ok;
}

namespace {

// Copies h rows of w values of the layer's plane, from the layer's bounds,
// into the new picture's plane (made like it when missing); false when the
// plane cannot be had.
bool copy_plane_rows(const layer* l, const TilePictureRef& from, canvas* document,
                     TilePictureRef& to, int16_t h, int16_t w, std::vector<uint32_t>& row) {
  if (!to.IsValid()) to.CreateLike(document, document->width, document->height, from);
  if (!to.IsValid()) return false;
  for (int16_t y = 0; y < h; ++y) {
    ReadPictureRowClipped(from.GetPicture(), static_cast<int16_t>(l->bounds.top + y - l->origin_v),
                          static_cast<int16_t>(l->bounds.left - l->origin_h), w, row.data());
    if (!WritePictureRow(to.GetPicture(), y, 0, w, row.data())) return false;
  }
  return true;
}

// The layer composited over the paper colour with its own kernel, each pixel
// keeping the layer pixel's transparency as its mask byte.
bool composite_over_paper(layer* l, canvas* document, int16_t h, int16_t w, int32_t total_rows,
                          std::vector<uint32_t>& row, std::vector<uint32_t>& out) {
  const uint8_t mask_rows = l->mask_rows;
  l->mask_rows = 0;
  select_layer_composite_kernel(l, false);
  l->mask_rows = mask_rows;
  RIPGlobals* g = GetRIPGlobals();
  const uint32_t paper = current_paper_colour() & 0x00ffffffu;
  for (int16_t y = 0; y < h; ++y) {
    ReadPictureRowClipped(l->colour_plane.GetPicture(),
                          static_cast<int16_t>(l->bounds.top + y - l->origin_v),
                          static_cast<int16_t>(l->bounds.left - l->origin_h), w, row.data());
    std::fill(out.begin(), out.end(), paper);
    CallCompositePrologue(g, l->bounds.left, l->bounds.top + y);
    GetCompositeKernel(g)(out.data(), row.data(), w);
    for (int16_t x = 0; x < w; ++x)
      out[size_t(x)] = (row[size_t(x)] & 0xff000000u) | (out[size_t(x)] & 0x00ffffffu);
    if (!WritePictureRow(document->colour_plane.GetPicture(), y, 0, w, out.data())) return false;
    update_progress(static_cast<float>(y + 1) / static_cast<float>(total_rows));
  }
  return true;
}

}  // namespace

bool paste_into_new_picture() {
  EditClipboard& clip = get_clipboard();
  cruiser* content = clip.content;
  if (!is_pixel_kind(content)) return false;
  auto* l = static_cast<layer*>(content);
  const int16_t h = rect_height(l->bounds), w = rect_width(l->bounds);
  if (h <= 0 || w <= 0) return false;
  set_document_cursor(kBusyCursor);
  TVXStringUTF8 base;
  if (!localized_string(1, 6, &base)) base = "Untitled";
  const std::string name =
      std::string(base.UTF8CString()) + "-" + std::to_string(take_new_picture_number());
  canvas* document = NewPicture(h, w, name.c_str(), current_paper_colour(), false);
  std::vector<uint32_t> row, out;
  bool ok = document != nullptr;
  Status reason;  // a failure that says more than "import failed"
  if (ok) {
    try {
      row.resize(static_cast<size_t>(w));
      out.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  const bool wet_media = l->kind == kFloaterWaterColour || l->kind == kFloaterLiquidInk;
  const bool depth = !wet_media && l->depth_plane.IsValid();
  if (ok) {
    begin_progress(66, "Pasting");
    if (l->kind == kFloaterWaterColour) l->composite_method = 1;
    ok = composite_over_paper(l, document, h, w, depth ? 2 * h : h, row, out);
    // Wet paint stays wet in the new picture.
    if (ok && l->kind == kFloaterPixel && l->wet_paint_state != nullptr &&
        l->wet_paint_plane.IsValid()) {
      ok = copy_plane_rows(l, l->wet_paint_plane, document, document->wet_paint_plane, h, w, row);
      if (ok) new_wet_paint_record(document);
    }
    // Impasto depth, shown with the document's own lighting map.
    if (ok && depth) {
      const auto ensure = document_wet_media_services().ensure_impasto_map;
      const Status mapped = ensure != nullptr ? ensure(document) : Status::success();
      if (!mapped.ok()) {
        ok = false;
        reason = mapped;
      } else {
        ok = copy_plane_rows(l, l->depth_plane, document, document->depth_plane, h, w, row);
        if (ok && ensure != nullptr) document->impasto_shown = 1;
      }
      if (ok) update_progress(1.0f);
    }
    end_progress();
  }
  if (ok) {
    document->resolution = l->resolution;
    std::copy(std::begin(l->resolution_settings), std::end(l->resolution_settings),
              document->resolution_settings);
    if (document->colour_management != nullptr && clip.colour_profile != nullptr &&
        document_colour_management_services().copy_colour_management != nullptr) {
      if (ColourManagement* cm =
              document_colour_management_services().copy_colour_management(clip.colour_profile)) {
        if (document_colour_management_services().release_colour_management != nullptr)
          document_colour_management_services().release_colour_management(
              document->colour_management);
        document->colour_management = cm;
      }
    }
    // The window owns the new document; without a window system it is the
    // current picture.
    if (document_window_services().open_document_window != nullptr)
      ok = document_window_services().open_document_window(document);
    else
      set_current_picture(document);
  }
  if (!ok) {
    if (document != nullptr) release_picture(document);
    if (reason.ok())
      show_document_alert(kAlertImportFailed);
    else
      report_failure(reason);
    return false;
  }
  document->plane_rect = QDRect{0, 0, h, w};
  if (copy_frisket_list(document, l)) render_friskets_to_mask(document);
  document->paper_colour = current_paper_colour();
  mark_changed(document);
  update_document_menus();
  record_type(kRecordPasteIntoNewPicture);
  return true;
}

bool clear_command(bool interactive) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (text_editing()) {
    text_command(kEditClear);
    return false;
  }
  bool floater_clear = false;
  {
    ScriptRecordingHold hold;
    cruiser* f = document->current_floater;
    const int16_t channel = current_channel_kind(document);
    const bool selection = has_selection(document);
    const bool shaped = selection && !selection_is_rectangle(document);
    const QDRect marquee = intersect(document->marquee_rect, canvas_rect(document));
    if (channel >= 2 && channel <= 4) {
      // A mask channel, layer-bound channel or layer mask is cleared whole.
      clear_current_channel(document, canvas_rect(document));
    } else if (f != nullptr || !selection) {
      if (!selection || !is_pixel_kind(f)) {
        // A shape's selected points go as the current shape tool has it;
        // other such floaters are only drawn again.
        if (f != nullptr) {
          const auto clear_points = document_shape_services().clear_shape_points;
          if (f->kind == kFloaterShape && clear_points != nullptr) clear_points();
          invalidate_floater(document, f);
          floater_clear = true;
        }
      } else {
        auto* l = static_cast<layer*>(f);
        // The colour tiles are saved in every case: the layer's transparency
        // lives in them too.
        if (interactive) save_layer_rect_for_undo(document, l, nullptr, false, kRecordClear);
        if (channel == 1) {
          // The layer's own transparency: the selected area becomes
          // transparent, keeping its colour.
          if (shaped) {
            const QDRect r = intersect(qd_rect_offset(marquee, -l->origin_h, -l->origin_v),
                                       QDRect{0, 0, l->height, l->width});
            const int16_t w = rect_width(r);
            std::vector<uint32_t> row(size_t(std::max<int16_t>(w, 0))), mask(row.size());
            TilePicture* plane = l->colour_plane.GetPicture();
            for (int16_t y = r.top; y < r.bottom && w > 0; ++y) {
              ReadPictureRowClipped(plane, y, r.left, w, row.data());
              ReadPictureRowClipped(document->colour_plane.GetPicture(),
                                    static_cast<int16_t>(y + l->origin_v),
                                    static_cast<int16_t>(r.left + l->origin_h), w, mask.data());
              for (int16_t i = 0; i < w; ++i)
                row[size_t(i)] = fill_through_mask(row[size_t(i)], kTransparentFill,
                                                   mask[size_t(i)] >> 24, 0xff000000u);
              WritePictureRow(plane, y, r.left, w, row.data());
            }
          } else {
            make_rect_transparent(l, qd_rect_offset(marquee, -l->origin_h, -l->origin_v));
          }
          if (interactive) finish_undo_entry();
          update_layer_bounds(l, false);
        } else if (!clear_fills_with_paper()) {
          fill_layer_area(document, l, marquee, kTransparentFill, shaped);
          if (interactive) finish_undo_entry();
          update_layer_bounds(l, false);
        } else {
          fill_layer_area(document, l, marquee, document->paper_colour, shaped);
          if (interactive) finish_undo_entry();
        }
        invalidate_picture_rect(document, marquee);
        mark_changed(document);
        floater_clear = true;
      }
    } else {
      if (interactive) save_rect_for_undo(document, marquee, kRecordClear);
      fill_canvas_area(document, marquee, shaped);
      if (interactive) finish_undo_entry();
      invalidate_picture_rect(document, marquee);
      mark_changed(document);
    }
  }
  update_document_menus();
  if (interactive && floater_clear) record_type(kRecordClear);
  return true;
}

// --- Script records ---

uint16_t edit_record_requirements(int16_t type) {
  switch (type) {
    case kRecordCut:
    case kRecordCopy:
    case kRecordCopyMerged:
    case kRecordClear:
      return 0x0a;
    case kRecordPaste:
      return 0x22;
    case kRecordPasteIntoNewPicture:
      return 0x20;
    default:
      return 0;
  }
}

namespace {

const char* record_name(int16_t type) {
  switch (type) {
    case kRecordCut:
      return "cut";
    case kRecordCopy:
      return "copy";
    case kRecordCopyMerged:
      return "copy_merged";
    case kRecordPaste:
      return "paste";
    case kRecordPasteIntoNewPicture:
      return "paste_into_new_picture";
    case kRecordClear:
      return "clear";
    default:
      return nullptr;
  }
}

// Paste's optional position: left and top held to the layer position
// range (a value beyond 32 bits at its limit like any other), labelled as
// the layer position records' left and top.
constexpr ScriptField kPasteFields[] = {
    {.name = "left",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = -32000,
     .maximum = 32000,
     .optional = true,
     .label = 123},
    {.name = "top",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = -32000,
     .maximum = 32000,
     .label = 122},
};

}  // namespace

ScriptCommandDecl paste_decl() {
  return script_command(kRecordPaste, kPasteFields);
}

std::vector<uint8_t> encode_edit_record(const EditRecord& r) {
  const bool positioned = r.type == kRecordPaste && r.positioned;
  std::vector<uint8_t> out(positioned ? 12 : 8);
  bw::platform::StoreBE16(out.data(), static_cast<uint16_t>(r.type));
  bw::platform::StoreBE16(out.data() + 2, r.type == kRecordPasteIntoNewPicture ? 1 : 0);
  bw::platform::StoreBE32(out.data() + 4, static_cast<uint32_t>(out.size()));
  if (positioned) {
    bw::platform::StoreBE16(out.data() + 8, static_cast<uint16_t>(r.left));
    bw::platform::StoreBE16(out.data() + 10, static_cast<uint16_t>(r.top));
  }
  return out;
}

bool decode_edit_record(const uint8_t* bytes, size_t size, EditRecord* out) {
  if (bytes == nullptr || size < 8) return false;
  const auto type = static_cast<int16_t>(bw::platform::LoadBE16(bytes));
  const uint32_t length = bw::platform::LoadBE32(bytes + 4);
  if (record_name(type) == nullptr || length != size) return false;
  EditRecord r;
  r.type = type;
  if (length == 12 && type == kRecordPaste) {
    r.positioned = true;
    r.left = static_cast<int16_t>(bw::platform::LoadBE16(bytes + 8));
    r.top = static_cast<int16_t>(bw::platform::LoadBE16(bytes + 10));
  } else if (length != 8) {
    return false;
  }
  *out = r;
  return true;
}

ScriptLineError parse_edit_line(const std::string& line, EditRecord* out) {
  const char* c = line.c_str();
  char name[kScriptWordMax + 1];
  ScriptLineError e = read_command_name(&c, name);
  if (e != ScriptLineError::kNone) return e;
  EditRecord r;
  for (int16_t type : {kRecordCut, kRecordCopy, kRecordCopyMerged, kRecordPaste,
                       kRecordPasteIntoNewPicture, kRecordClear})
    if (std::strcmp(name, record_name(type)) == 0) r.type = type;
  if (r.type == 0) return ScriptLineError::kWrongKeyword;
  if (r.type == kRecordPaste) {
    std::vector<uint8_t> record;
    if ((e = parse_script_fields(paste_decl(), line, &record)) != ScriptLineError::kNone) return e;
    return decode_edit_record(record.data(), record.size(), out) ? ScriptLineError::kNone
                                                                 : ScriptLineError::kBadRecord;
  }
  if ((e = line_end_error(&c)) != ScriptLineError::kNone) return e;
  *out = r;
  return ScriptLineError::kNone;
}

std::string print_edit_record(const EditRecord& r) {
  const char* name = record_name(r.type);
  if (name == nullptr) return std::string();
  std::string s = name;
  if (r.type == kRecordPaste) {
    const std::vector<uint8_t> record = encode_edit_record(r);
    print_script_fields(paste_decl(), record.data(), record.size(), &s);
  }
  return s + "\r";
}

bool play_edit_record(const EditRecord& r) {
  switch (r.type) {
    case kRecordCut:
      return cut_command();
    case kRecordCopy:
      return copy_command();
    case kRecordCopyMerged:
      return copy_merged_command();
    case kRecordPaste:
      return paste_command(r.positioned, r.left, r.top);
    case kRecordPasteIntoNewPicture:
      return paste_into_new_picture();
    case kRecordClear:
      return clear_command(true);
    default:
      return false;
  }
}

bool list_edit_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  EditRecord r;
  if (!decode_edit_record(bytes, size, &r)) return false;
  return r.type != kRecordPaste || describe_script_fields(paste_decl(), bytes, size, base_position);
}

bool run_edit_menu_command(const std::string& key) {
  if (key == "MenuEdit|Cut") return cut_command();
  if (key == "MenuEdit|Copy") return copy_command();
  if (key == "MenuEdit|Copy_Merged") return copy_merged_command();
  if (key == "MenuEdit|Paste") return paste_command(false, 0, 0);
  if (key == "MenuEdit|Paste_In_Place") return paste_in_place_command();
  if (key == "MenuEdit|Paste_In_New_Image") return paste_into_new_picture();
  if (key == "MenuEdit|Clear") return clear_command(true);
  return false;
}

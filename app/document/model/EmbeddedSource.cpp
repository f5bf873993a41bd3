#include "app/document/model/EmbeddedSource.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/databinding/PreferencesContents.h"
#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ClassicEffectSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"

namespace {

void notify_source(bool flag) {
  notify_data_source_flag(kDataSourceCSPaletteUpdate, flag);
}

cruiser* find_flagged(cruiser* container) {
  ListLinks* head = child_list(container);
  if (head == nullptr) return nullptr;
  for (cruiser* c = first_child(container); c != nullptr; c = next_floater(c, head)) {
    if ((c->flags & kFloaterCloneSource) != 0) return c;
    if (cruiser* inner = find_flagged(c)) return inner;
  }
  return nullptr;
}

// The old source image goes into an entry of the open group, so that Undo
// brings it back; where no entry takes it (undo off, or a document that is
// not current) it is freed.
void remove_source_image_layer(canvas* document, cruiser* old) {
  const bool kept =
      document == get_current_picture() && prepare_undo(kRecordDeleteLayer, document) != nullptr;
  if (kept) {
    set_undoable_layer_removal(true);
    remove_layer(old);
    set_undoable_layer_removal(false);
    return;
  }
  cruiser* holder = find_layer_parent(document, old);
  if (document->current_floater == old) SetCurrentFloater(document, nullptr);
  unlink_floater(old);
  if (holder != nullptr && holder->kind == kFloaterGroup) update_group_bounds(holder);
  release_cruiser(old);
}

void make_clone_source(picture* p) {
  picture_globals().clone_source = p;
  clone_source_changed();
}

}  // namespace

cruiser* find_source_image_layer(canvas* document) {
  return document != nullptr ? find_flagged(document) : nullptr;
}

bool place_source_image_layer(canvas* document, picture* source) {
  if (document == nullptr || source == nullptr || source->width < 1 || source->height < 1)
    return false;
  open_undo_group(document, "Canvas", "Source Image");
  if (cruiser* old = find_source_image_layer(document)) remove_source_image_layer(document, old);
  const int16_t w = source->width, h = source->height;
  // Read the source before the layer joins it (the source may be the canvas).
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  CompositeRows rows(source, 0, w, false, false, false);
  for (int16_t y = 0; y < h; ++y) {
    uint32_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    rows.Row(y, row);
    set_row_top_byte(row, 0, w);
  }
  layer* l =
      new_floater_at(document, 0, 0, w, h, false, false, document->paper_colour, false, true, true);
  if (l == nullptr) {
    close_undo_group(document, true);
    return false;
  }
  l->flags |= kSourceImageFlags;
  rebuild_channel_list();
  update_layer_commands(true);
  for (int16_t y = 0; y < h; ++y)
    WritePictureRow(l->colour_plane.GetPicture(), y + l->content_v, l->content_h, w,
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w));
  // Fit and centre: scaled down only.
  const float scale =
      std::min({1.0f, float(document->width) / float(w), float(document->height) / float(h)});
  const auto dx = static_cast<int16_t>((float(document->width) / scale - float(w)) * 0.5f);
  const auto dy = static_cast<int16_t>((float(document->height) / scale - float(h)) * 0.5f);
  l->origin_h = static_cast<int16_t>(l->origin_h + dx);
  l->origin_v = static_cast<int16_t>(l->origin_v + dy);
  l->bounds.left = static_cast<int16_t>(l->bounds.left + dx);
  l->bounds.right = static_cast<int16_t>(l->bounds.right + dx);
  l->bounds.top = static_cast<int16_t>(l->bounds.top + dy);
  l->bounds.bottom = static_cast<int16_t>(l->bounds.bottom + dy);
  if (scale < 1.0f && document_image_effect_services().resize_layer != nullptr)
    document_image_effect_services().resize_layer(l, scale);
  document->flattened_copy_dirty = 1;
  clone_source_image_changed();
  notify_source(true);
  close_undo_group(document, true);
  return true;
}

std::string quick_clone_name(const std::string& name, const std::string& suffix) {
  if (suffix.empty() || name.find(suffix) != std::string::npos) return name;
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = name.substr(base.size());
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return base + suffix + extension;
}

bool quick_clone_canvas(canvas* document) {
  if (document == nullptr) return false;
  open_undo_group(document, "Canvas", "Source Image");
  report_failure(drop_all_layers(document, document->undo_disabled == 0));
  if (document->wet_paint_state != nullptr &&
      document_wet_media_services().dry_wet_paint != nullptr)
    document_wet_media_services().dry_wet_paint(document);
  const bool placed = place_source_image_layer(document, document);
  if (auto made = document_auto_paint_services().source_image_made; placed && made != nullptr)
    made(document);
  if (auto fill = document_classic_effect_services().fill_with_paper) fill(document);
  std::string name = document->file_name.UTF8CString();
  if (document->source_name.Length() == 0) document->source_name = document->file_name;
  const std::string suffix = painting_suffix();
  TVXStringUTF8 renamed;
  renamed.AssignUTF8(quick_clone_name(name, suffix).c_str());
  set_picture_name(document, renamed);
  document_renamed(document);
  update_picture_window_title(document);
  MarkDocumentChanged(document, true);
  close_undo_group(document, true);
  return placed;
}

void rebuild_flattened_copy(canvas* document) {
  if (document == nullptr) return;
  document->flattened_copy_dirty = 0;
  cruiser* found = find_source_image_layer(document);
  if (found == nullptr || found->kind != kFloaterPixel) {
    use_embedded_clone_source(document, false);
    discard_flattened_copy(document);
    notify_source(false);
    return;
  }
  auto* l = static_cast<layer*>(found);
  // The overlap of the layer's planes with the canvas, per axis.
  auto overlap = [](int32_t origin, int32_t layer_size, int32_t canvas_size, int32_t* copy_start,
                    int32_t* layer_start) {
    *copy_start = origin > 0 ? origin : 0;
    *layer_start = origin > 0 ? 0 : -origin;
    return std::max(0,
                    std::min({layer_size - *layer_start, canvas_size, canvas_size - *copy_start}));
  };
  int32_t cx = 0, lx = 0, cy = 0, ly = 0;
  const int32_t columns = overlap(l->origin_h, l->width, document->width, &cx, &lx);
  const int32_t rows = overlap(l->origin_v, l->height, document->height, &cy, &ly);
  picture* copy = document->flattened_copy;
  if (copy != nullptr && (copy->height != document->height || copy->width != document->width)) {
    discard_flattened_copy(document);
    copy = nullptr;
  }
  const bool made = copy == nullptr;
  if (made) {
    // Named after the application's base path: the folder of its contents.
    const std::string name = Quarn::Brushwerk::DataBinding::GetPreferencesContents()
                                 .GetContentsFolderPath()
                                 .ToStdString() +
                             "Clone";
    canvas* c =
        NewPicture(document->height, document->width, name.c_str(), document->paper_colour, true);
    if (c == nullptr) return;
    c->flags |= kFloaterCloneSource;
    c->paper_colour = document->paper_colour;
    if (document_window_services().open_copy_window == nullptr ||
        !document_window_services().open_copy_window(c)) {
      release_picture(c);
      return;
    }
    document->flattened_copy = c;
    copy = c;
  }
  const int16_t width = document->width;
  std::vector<uint32_t> paper(static_cast<size_t>(width), document->paper_colour), row;
  TilePicture* to = copy->colour_plane.GetPicture();
  if (!made) {
    for (int32_t y = 0; y < document->height; ++y)
      if (y < cy || y >= cy + rows) WritePictureRow(to, y, 0, width, paper.data());
  }
  static_cast<canvas*>(copy)->paper_colour = document->paper_colour;
  for (int32_t i = 0; i < rows; ++i) {
    row = paper;
    uint32_t* band = row.data() + cx;
    GetPictureRow(l->colour_plane.GetPicture(), static_cast<int16_t>(ly + i),
                  static_cast<int16_t>(lx), static_cast<int16_t>(columns), band);
    for (int32_t x = 0; x < columns; ++x) {
      uint32_t& p = band[x];
      if (p == 0xff000000u) p = document->paper_colour;
      p |= 0xff000000u;
    }
    WritePictureRow(to, cy + i, 0, width, row.data());
  }
  make_clone_source(copy);
  clone_source_image_changed();
  notify_source(false);
  if (auto rebuilt = document_auto_paint_services().flattened_copy_rebuilt) rebuilt(document);
}

void use_embedded_clone_source(canvas* document, bool on) {
  if (document == nullptr) return;
  notify_source(false);
  if (on) {
    if (document->flattened_copy == nullptr || document->flattened_copy_dirty)
      rebuild_flattened_copy(document);
    if (document->flattened_copy != nullptr)
      make_clone_source(document->flattened_copy);
    else if (picture_globals().clone_source == nullptr) {
      use_pattern_as_clone_source();
      if (picture_globals().clone_source != nullptr) clone_source_changed();
    }
  } else if (document->flattened_copy != nullptr &&
             picture_globals().clone_source == document->flattened_copy) {
    picture_globals().clone_source = nullptr;
    use_pattern_as_clone_source();
    clone_source_changed();
  }
}

void discard_flattened_copy(canvas* document) {
  if (document == nullptr || document->flattened_copy == nullptr) return;
  picture* copy = document->flattened_copy;
  document->flattened_copy = nullptr;
  if (picture_globals().clone_source == copy) {
    picture_globals().clone_source = nullptr;
    clone_source_changed();
  }
  auto* c = static_cast<canvas*>(copy);
  if (c->edit_area != nullptr && document_window_services().close_copy_window != nullptr)
    document_window_services().close_copy_window(c);
  // The canvas holds the copy's one reference (the window, when closed,
  // holds none of its own).
  release_picture(copy);
}

uint8_t flattened_copy_dirty(const canvas* document) {
  return document != nullptr ? document->flattened_copy_dirty : 0;
}

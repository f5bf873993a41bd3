#include "app/colour/ColorSetFromPicture.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/SelectionState.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "app/menus/NamedEntryPoints.h"
#include "rip/PicDB.h"

namespace color_set_from_picture_detail {

constexpr int16_t kBits = 5;

canvas* document_or_current(canvas* document) {
  return document != nullptr ? document : get_current_picture();
}

// The histogram's median cut into the 256 colours; false without memory.
bool cut_colours(uint32_t colours[256]) {
  ColorTable table;
  table.size = 255;
  const bool cut = median_cut_palette(&table, 0, 256, kBits);
  free_color_histogram();
  if (!cut) return false;
  // Components are value << 8: the high byte is the colour.
  for (int i = 0; i < 256; ++i) {
    const bw::platform::RGBColor16& c = table.table[i].rgb;
    colours[i] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
  }
  return true;
}

bool draws_itself(const layer* l) {
  return l->kind != kFloaterPixel || l->reference != 0;
}

// The picture whose own pixels make the set: the current layer (turned into
// pixels with consent when it draws itself), else the canvas; null when
// there is nothing to take.
picture* layer_source(canvas* document) {
  auto* l = dynamic_cast<layer*>(get_paint_target());
  if (l == nullptr || static_cast<picture*>(l) == document) return document;
  if (l->kind == kFloaterGroup) return nullptr;
  if (draws_itself(l)) {
    const auto playing = document_script_services().script_playing;
    const bool ask = playing == nullptr || !playing();
    if (!confirm_commit_dynamic_layer(ask, "\"" + l->name.UTF8String() + "\"")) return nullptr;
    commit_current_layer();
    l = dynamic_cast<layer*>(get_paint_target());
    // A conversion that failed has said so.
    if (l == nullptr || l->kind == kFloaterGroup || draws_itself(l)) return nullptr;
  }
  return l;
}

// The median-cut colours of rows `top` .. `bottom` of `width` pixels, each
// read by `read_row(y, pixels)` (a row it cannot read is left out); false
// without memory.
template <typename ReadRow>
bool histogram_colours(int32_t width, int32_t top, int32_t bottom, ReadRow read_row,
                       uint32_t colours[256]) {
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!alloc_color_histogram(kBits)) return false;
  set_document_cursor(kBusyCursor);
  for (int32_t y = top; y < bottom; ++y)
    if (read_row(y, row.data())) add_to_color_histogram(row.data(), int32_t(row.size()), kBits);
  const bool cut = cut_colours(colours);
  set_document_cursor(kArrowCursor);
  return cut;
}

bool collect_layer_colours(canvas* document, uint32_t colours[256]) {
  picture* source = layer_source(document);
  TilePicture* plane = source != nullptr ? colour_plane_of(source) : nullptr;
  if (plane == nullptr || source->width < 1 || source->height < 1) return false;
  const int32_t width = source->width;
  return histogram_colours(
      width, 0, source->height,
      [plane, width](int32_t y, uint32_t* pixels) {
        return ReadPictureRow(plane, y, 0, width, pixels);
      },
      colours);
}

}  // namespace color_set_from_picture_detail

bool CollectSourceColors(canvas* document, ColorSetSource source, uint32_t colours[256]) {
  std::fill_n(colours, 256, 0u);
  if (document == nullptr || document->width < 1 || document->height < 1) return false;
  if (source == ColorSetSource::kLayer)
    return color_set_from_picture_detail::collect_layer_colours(document, colours);
  int32_t top = 0, left = 0, bottom = document->height, right = document->width;
  if (source == ColorSetSource::kSelection) {
    // Where a pixel operation would paint (floating pieces left as they are).
    get_paint_target_area(document, true);
    const QDRect r = document->target_rect;
    top = std::max<int32_t>(r.top, 0);
    left = std::max<int32_t>(r.left, 0);
    bottom = std::min<int32_t>(r.bottom, document->height);
    right = std::min<int32_t>(r.right, document->width);
  }
  if (bottom <= top || right <= left) return false;
  reset_composite_cache();
  CompositeRows rows(document, int16_t(left), int16_t(right - left), false, false, true);
  return color_set_from_picture_detail::histogram_colours(
      right - left, top, bottom,
      [&rows](int32_t y, uint32_t* pixels) {
        rows.Row(int16_t(y), pixels);
        return true;
      },
      colours);
}

bool NewColorSetFromSource(canvas* document, ColorSetSource source) {
  uint32_t colours[256];
  CollectSourceColors(document, source, colours);
  return MakeColorSetFromColors(colours);
}

void register_color_set_from_picture_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  const auto bind = [](const char* name, ColorSetSource source) {
    menus::register_named_entry_point(name, [source](const menus::EntryArguments& args) {
      NewColorSetFromSource(color_set_from_picture_detail::document_or_current(args.document),
                            source);
      return 0;
    });
  };
  bind("new_color_set_from_image", ColorSetSource::kImage);
  bind("new_color_set_from_selection", ColorSetSource::kSelection);
  bind("new_color_set_from_layer", ColorSetSource::kLayer);
}

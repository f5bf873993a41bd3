#include "app/colour/ColorSetFromPicture.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionState.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "app/menus/NamedEntryPoints.h"

namespace color_set_from_picture_detail {

constexpr int16_t kBits = 5;

canvas* document_or_current(canvas* document) {
  return document != nullptr ? document : get_current_picture();
}

}  // namespace color_set_from_picture_detail

bool CollectSourceColors(canvas* document, ColorSetSource source, uint32_t colours[256]) {
  std::fill_n(colours, 256, 0u);
  if (document == nullptr || document->width < 1 || document->height < 1) return false;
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
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(right - left));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!alloc_color_histogram(color_set_from_picture_detail::kBits)) return false;
  set_document_cursor(kBusyCursor);
  reset_composite_cache();
  for (int32_t y = top; y < bottom; ++y) {
    composite_layer_row(document, int16_t(y), int16_t(left), int16_t(right - left), row.data(),
                        false, false, true);
    add_to_color_histogram(row.data(), int32_t(row.size()), color_set_from_picture_detail::kBits);
  }
  ColorTable table;
  table.size = 255;
  const bool cut = median_cut_palette(&table, 0, 256, color_set_from_picture_detail::kBits);
  free_color_histogram();
  set_document_cursor(kArrowCursor);
  if (!cut) return false;
  // Components are value << 8: the high byte is the colour.
  for (int i = 0; i < 256; ++i) {
    const bw::platform::RGBColor16& c = table.table[i].rgb;
    colours[i] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
  }
  return true;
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
}

#include "app/effects/dialogs/TargetCopy.h"

#include <algorithm>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"

namespace bw::effectsdialogs {

TilePicture* copy_target_rows(const bw::effectsclassic::EffectTarget& t, int16_t progress_entry,
                              bool* cancelled) {
  TilePicture* from = colour_plane_of(t.target);
  const int32_t w = t.rect.right - t.rect.left;
  const int32_t h = t.rect.bottom - t.rect.top;
  if (from == nullptr || w <= 0 || h <= 0) return nullptr;
  TilePicture* copy = NewTilePicture(int16_t(w), int16_t(h), from);
  if (copy == nullptr || copy->valid == 0) {
    if (copy != nullptr) FreeTilePicture(copy);
    return nullptr;
  }
  std::vector<uint32_t> row(static_cast<size_t>(w));
  ProgressScope progress(localized_string_or(1, progress_entry, "").UTF8CString());
  for (int32_t i = 0; i < h; ++i) {
    if (!ReadPictureRow(from, t.rect.top + i, t.rect.left, w, row.data()) ||
        !WritePictureRow(copy, i, 0, w, row.data())) {
      FreeTilePicture(copy);
      return nullptr;
    }
    if (update_progress_clamped(int32_t(int64_t(i) * 65536 / h), true)) {
      *cancelled = true;
      FreeTilePicture(copy);
      return nullptr;
    }
  }
  return copy;
}

TargetPreview sample_target_preview(const bw::effectsclassic::EffectTarget& t, int32_t box_width,
                                    int32_t box_height) {
  TargetPreview p;
  const int32_t tw = std::max(1, t.rect.right - t.rect.left);
  const int32_t th = std::max(1, t.rect.bottom - t.rect.top);
  if (int64_t(th) * box_width >= int64_t(tw) * box_height) {
    p.height = box_height;
    p.width = std::max(1, int32_t((int64_t(tw) * box_height + th / 2) / th));
  } else {
    p.width = box_width;
    p.height = std::max(1, int32_t((int64_t(th) * box_width + tw / 2) / tw));
  }
  auto along = [](int32_t i, int32_t n, int32_t extent) {
    return n > 1 ? ((n - 1) / 2 + int64_t(i) * (extent - 1)) / (n - 1) : 0;
  };
  p.columns.resize(size_t(p.width));
  p.rows.resize(size_t(p.height));
  for (int32_t x = 0; x < p.width; ++x)
    p.columns[size_t(x)] = int16_t(t.rect.left + along(x, p.width, tw));
  for (int32_t y = 0; y < p.height; ++y)
    p.rows[size_t(y)] = int16_t(t.rect.top + along(y, p.height, th));
  p.pixels.assign(size_t(p.width) * size_t(p.height), 0x808080);
  const SampleLayer layer = t.target != nullptr ? sample_layer_of(t.target) : SampleLayer{};
  p.sampled = layer.colour != nullptr;
  if (!p.sampled) return p;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      p.pixels[size_t(y) * size_t(p.width) + size_t(x)] =
          GetPicturePixel(layer.colour, p.rows[size_t(y)], p.columns[size_t(x)]);
  return p;
}

}  // namespace bw::effectsdialogs

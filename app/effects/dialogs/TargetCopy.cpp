#include "app/effects/dialogs/TargetCopy.h"

#include <vector>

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

}  // namespace bw::effectsdialogs

#include "app/palettes/PaletteSections.h"

namespace {

constexpr int32_t kFirstCustomPaletteId = 47;
// The toolbox, the side bar and palette 8.
constexpr int32_t kClassThreeIds[] = {1, 2, 8};
constexpr int32_t kClassTwoIds[] = {9, 30, 31, 32, 33, 34, 37};

std::vector<palette_object*>& section_entries() {
  static std::vector<palette_object*> table;
  return table;
}

}  // namespace

palette_object* set_legacy_palette_entry(uint32_t n, palette_object* section) {
  std::vector<palette_object*>& table = section_entries();
  if (n >= table.size()) table.resize(size_t(n) + 1, nullptr);
  palette_object* previous = table[n];
  table[n] = section;
  return previous;
}

palette_object* legacy_palette_entry(int32_t id) {
  const std::vector<palette_object*>& table = section_entries();
  return id >= 0 && size_t(id) < table.size() ? table[size_t(id)] : nullptr;
}

const std::vector<palette_object*>& legacy_palette_entries() {
  return section_entries();
}

int16_t palette_layout_class(int32_t id) {
  if (id >= kFirstCustomPaletteId) return 1;
  for (int32_t fixed : kClassThreeIds)
    if (id == fixed) return 3;
  for (int32_t fixed : kClassTwoIds)
    if (id == fixed) return 2;
  return 4;
}

bool palette_id_has_layout_class(int32_t id) {
  return palette_layout_class(id) != 4;
}

void reset_palette_sections_for_tests() {
  section_entries().clear();
}

#include "app/colour/ColorSetPalette.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/colour/ColourHelpers.h"
#include "app/colour/CurrentColours.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "platform/os/text.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "rip/Random.h"

namespace color_set_palette_detail {

constexpr int16_t kRenameDialog = 115;
constexpr int16_t kFindDialog = 133;
constexpr int16_t kSizeDialog = 23;
constexpr int32_t kSourceHue = 149, kSourceSaturation = 150, kSourceValue = 151;
constexpr int16_t kSmallestSquare = 4, kLargestSquare = 64;

struct PaletteState {
  ColorSetListGeometry list;
  ColorSetBuddyView buddy;
};

PaletteState& palette() {
  static PaletteState s;
  return s;
}

std::string to_utf8(const std::string& system) {
  bw::platform::PlatformString unicode;
  std::string out;
  if (!bw::platform::SystemToUnicode(system.data(), system.size(), unicode) ||
      !bw::platform::UnicodeToUTF8(unicode, out))
    return {};
  return out;
}

bool to_system(const std::string& utf8, std::string* out) {
  bw::platform::PlatformString unicode;
  return bw::platform::UTF8ToUnicode(utf8.data(), utf8.size(), unicode) &&
         bw::platform::UnicodeToSystem(unicode, *out);
}

int32_t clamp_unit(int32_t v) {
  return std::clamp<int32_t>(v, 0, 0x10000);
}

int32_t vary(int32_t variability) {
  const int64_t r = random16();
  return int32_t(((2 * r - 65536) * variability) / 65536);
}

// A plain click: the square's colour and variability become current.
void pick_entry(const ColorSetEntry& e) {
  set_current_colour_variability(e.hue_variability, e.saturation_variability, e.value_variability);
  set_current_color(e.colour, false);
  notify_data_source(kSourceHue, e.hue_variability, true);
  notify_data_source(kSourceSaturation, e.saturation_variability, true);
  notify_data_source(kSourceValue, e.value_variability, true);
}

int32_t screen_width() {
  const QDShortRect r = GetMainScreenRect(GetScreenGeometry(), false);
  return int32_t(r.right) - r.left;
}

// The find dialog's state while it runs.
struct FindState {
  bool by_name = false;
  int32_t found = -1;
};

void find_item_hit(void* data, bw::platform::ModalDialog& dialog, int16_t item) {
  auto* find = static_cast<FindState*>(data);
  bw::platform::DialogItem* by_name = dialog.Find(3);
  bw::platform::DialogItem* by_colour = dialog.Find(4);
  bw::platform::DialogItem* text = dialog.Find(5);
  bw::platform::DialogItem* ok = dialog.Find(1);
  if (item == 3 || item == 5) find->by_name = true;
  if (item == 4) find->by_name = false;
  if (by_name != nullptr) by_name->checked = find->by_name;
  if (by_colour != nullptr) by_colour->checked = !find->by_name;
  if (item != 6 || text == nullptr) return;
  if (find->by_name) {
    std::string wanted;
    find->found = to_system(text->text, &wanted) ? find_color_set_entry_by_name(wanted) : -1;
  } else {
    const ColourSlot slot =
        current_slot_edited() ? current_colour_slot() : background_colour_slot();
    find->found = NearestColorSetIndex(slot.rgb, nullptr);
  }
  text->text = find->found >= 0 ? to_utf8(color_set_entry_name(find->found)) : std::string();
  if (ok != nullptr) ok->enabled = find->found >= 0;
}

// A size typed into the dialog applies at once when it lies in 4-64.
bool parse_size(const std::string& text, int16_t* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != 0 || v < kSmallestSquare || v > kLargestSquare) return false;
  *out = int16_t(v);
  return true;
}

void size_item_hit(void*, bw::platform::ModalDialog& dialog, int16_t item) {
  if (item != 3 && item != 4) return;
  ColorSetLayout l = color_set_layout();
  int16_t v = 0;
  if (!parse_size(dialog.Find(item)->text, &v)) return;
  (item == 3 ? l.square_width : l.square_height) = v;
  SetColorSetSquareSize(l.square_width, l.square_height);
}

}  // namespace color_set_palette_detail

using namespace color_set_palette_detail;

ColorSetListGeometry color_set_list_geometry(const ColorSetLayout& layout, int32_t count,
                                             int32_t screen) {
  ColorSetListGeometry g;
  g.usable_width = screen - 16;
  g.cell_width = std::max<int32_t>(layout.square_width + layout.spacing, 1);
  g.cell_height = layout.square_height + layout.text_height + layout.spacing;
  // A tiny display or very large squares would leave no column at all.
  g.columns =
      std::max<int32_t>(std::min<int32_t>(layout.columns, (g.usable_width - 16) / g.cell_width), 1);
  g.rows = (count + g.columns - 1) / g.columns;
  return g;
}

const ColorSetListGeometry& color_set_list() {
  return palette().list;
}

void BuildColorSetList() {
  palette().list = color_set_list_geometry(color_set_layout(), color_set_count(), screen_width());
}

void RefreshColorSetList() {
  BuildColorSetList();
}

void RebuildColorSetPalette() {
  BuildColorSetList();
}

namespace color_set_palette_detail {

// The entry's colour as 16.16 fractions of a turn, of full saturation and
// of full lightness, with the low byte the HLS word copies from the colour.
struct HlsBase {
  int32_t h, s, l;
  uint32_t low;
};

HlsBase hls_base(uint32_t colour) {
  const uint32_t hls = rgb_to_hls(colour & 0x00ffffffu);
  return {int32_t((hls >> 24) & 0xff) << 8, int32_t((((hls >> 16) & 0xff) << 16) / 255),
          int32_t((((hls >> 8) & 0xff) << 16) / 255), hls & 0xff};
}

uint32_t varied_sample(const HlsBase& base, const ColorSetEntry& entry) {
  int32_t h = base.h, s = base.s, l = base.l;
  if (entry.hue_variability > 0) {
    h += vary(entry.hue_variability);
    if (h < 0) h += 0x10000;
    if (h > 0x10000) h -= 0x10000;
  }
  if (entry.saturation_variability > 0) s = clamp_unit(s + vary(entry.saturation_variability));
  if (entry.value_variability > 0) l = clamp_unit(l + vary(entry.value_variability));
  const uint32_t hue = uint32_t((int64_t(h) * 256 + 0x8000) >> 16) & 0xff;
  const uint32_t sat = uint32_t((int64_t(s) * 255 + 0x8000) >> 16);
  const uint32_t light = uint32_t((int64_t(l) * 255 + 0x8000) >> 16);
  return hls_to_rgb((hue << 24) | (sat << 16) | (light << 8) | base.low);
}

}  // namespace color_set_palette_detail

uint32_t VariedColorSample(const ColorSetEntry& entry) {
  return varied_sample(hls_base(entry.colour), entry);
}

void DrawColorSetCell(int32_t index, uint32_t* pixels, bool selected) {
  const std::optional<ColorSetEntry> e = color_set_entry(index);
  const ColorSetLayout l = color_set_layout();
  if (!e || pixels == nullptr || l.square_width <= 0 || l.square_height <= 0) return;
  const size_t n = size_t(l.square_width) * size_t(l.square_height);
  const bool varied =
      e->hue_variability > 0 || e->saturation_variability > 0 || e->value_variability > 0;
  const HlsBase base = hls_base(e->colour);
  for (size_t i = 0; i < n; ++i) pixels[i] = varied ? varied_sample(base, *e) : e->colour;
  if (!selected) return;
  const uint32_t frame = e->colour ^ 0x808080u;
  for (int32_t y = 0; y < l.square_height; ++y)
    for (int32_t x = 0; x < l.square_width; ++x)
      if (y < 2 || x < 2 || y >= l.square_height - 2 || x >= l.square_width - 2)
        pixels[size_t(y) * size_t(l.square_width) + size_t(x)] = frame;
}

void ColorSetListClick(int32_t row, int32_t column, bool option, bool double_click) {
  const int32_t index = row * palette().list.columns + column;
  const std::optional<ColorSetEntry> e = color_set_entry(index);
  if (!e || column < 0 || column >= palette().list.columns) return;
  if (option) {
    if (!color_set_locked()) StoreColorInSquare(index);
    set_color_set_modified(true);
    return;
  }
  pick_entry(*e);
  if (double_click) RenameColorSetEntry(index);
}

void ColorSetBuddyView::SetPaneSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
}

bool ColorSetBuddyView::ListMode() const {
  return color_set_layout().text_height > 5;
}

int32_t ColorSetBuddyView::Columns() const {
  if (ListMode()) return 1;
  const int32_t w = color_set_layout().square_width;
  const int32_t columns = w > 0 ? width_ / w : 0;
  return columns > 0 ? columns : 1;
}

int32_t ColorSetBuddyView::CellWidth() const {
  return ListMode() ? std::max<int32_t>(width_, 1)
                    : std::max<int32_t>(color_set_layout().square_width, 1);
}

int32_t ColorSetBuddyView::CellHeight() const {
  if (ListMode()) return kListRowHeight;
  const int32_t h = color_set_layout().square_height;
  return h > 0 ? h : 8;
}

int32_t ColorSetBuddyView::HitIndex(int32_t x, int32_t y) const {
  if (x < 0 || y < 0) return -1;
  const int32_t c = x / CellWidth();
  if (c >= Columns()) return -1;
  return c + Columns() * (color_set_first_visible_row() + y / CellHeight());
}

int32_t ColorSetBuddyView::TotalRows() const {
  return (color_set_count() + Columns() - 1) / Columns();
}

int32_t ColorSetBuddyView::VisibleRows() const {
  return height_ / CellHeight();
}

bool ColorSetBuddyView::Click(int32_t x, int32_t y, uint32_t when, bool command) {
  const int32_t index = HitIndex(x, y);
  const bool valid = index >= 0 && index < color_set_count();
  double_click_ = valid && index == last_index_ && when - last_when_ < bw::platform::GetDblTime() &&
                  std::abs(x - last_x_) <= kDoubleClickSlop &&
                  std::abs(y - last_y_) <= kDoubleClickSlop;
  last_when_ = when;
  last_x_ = x;
  last_y_ = y;
  last_index_ = index;
  if (!valid) return false;
  set_color_set_selected_index(index);
  if (command) {
    if (!color_set_locked()) StoreColorInSquare(index);
    set_color_set_modified(true);
  } else {
    pick_entry(*color_set_entry(index));
    if (double_click_) RenameColorSetEntry(index);
  }
  notify_color_set_list();
  return true;
}

void ColorSetBuddyView::Scroll(int16_t part, int32_t thumb, int32_t maximum) {
  const int32_t page = std::max<int32_t>(2, std::min<int32_t>(VisibleRows() - 1, maximum / 2));
  int32_t row = color_set_first_visible_row();
  switch (part) {
    case kScrollLineUp:
      row -= 1;
      break;
    case kScrollLineDown:
      row += 1;
      break;
    case kScrollPageUp:
      row -= page;
      break;
    case kScrollPageDown:
      row += page;
      break;
    case kScrollThumb:
      row = thumb;
      break;
    default:
      return;
  }
  row = std::clamp<int32_t>(row, 0, std::max<int32_t>(maximum, 0));
  if (row == color_set_first_visible_row()) return;
  set_color_set_first_visible_row(int16_t(row));
  notify_color_set_list();
}

bool ColorSetBuddyView::GetHelpText(int32_t x, int32_t y, std::string* name) const {
  const int32_t index = HitIndex(x, y);
  if (index < 0 || index >= color_set_count()) return false;
  *name = to_utf8(color_set_entry_name(index));
  return true;
}

ColorSetBuddyView::ScrollBarSettings ColorSetBuddyView::ScrollBar() const {
  ScrollBarSettings bar;
  bar.page = VisibleRows();
  bar.maximum = std::max<int32_t>(TotalRows() - bar.page, 0);
  bar.value = std::clamp<int32_t>(color_set_first_visible_row(), 0, bar.maximum);
  return bar;
}

void ColorSetBuddyView::TrackScrollBar(int16_t part, int32_t thumb) {
  Scroll(part, thumb, ScrollBar().maximum);
}

void ColorSetBuddyView::Draw(uint32_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  SetPaneSize(width, height);
  const auto fill = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t c) {
    for (int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
      for (int32_t x = std::max(left, 0); x < std::min(right, width); ++x)
        pixels[size_t(y) * size_t(width) + size_t(x)] = c;
  };
  // A frame of pen size 2 x 2 inside the rectangle.
  const auto frame = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t c) {
    fill(left, top, right, top + 2, c);
    fill(left, bottom - 2, right, bottom, c);
    fill(left, top, left + 2, bottom, c);
    fill(right - 2, top, right, bottom, c);
  };
  const ColorSetLayout l = color_set_layout();
  const int32_t columns = Columns(), cw = CellWidth(), ch = CellHeight();
  const int32_t first = color_set_first_visible_row();
  const int32_t selected = color_set_selected_index();
  for (int32_t r = 0; r * ch < height; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t index = (first + r) * columns + c;
      const int32_t left = c * cw, top = r * ch, right = left + cw, bottom = top + ch;
      const std::optional<ColorSetEntry> e = color_set_entry(index);
      if (!e) {
        fill(left, top, right, bottom, 0xFFFFFFu);
        continue;
      }
      if (ListMode()) {
        const int32_t swatch_right = left + kListSwatchWidth;
        fill(left, top, swatch_right, bottom, e->colour);
        if (l.spacing == 1) {
          fill(swatch_right - 1, top, swatch_right, bottom, 0xFFFFFFu);
          fill(left, bottom - 1, swatch_right, bottom, 0xFFFFFFu);
        }
        fill(swatch_right, top, right, bottom, 0xFFFFFFu);
        fill(swatch_right, top, swatch_right + 1, bottom, 0x000020u);
        fill(left, bottom - 1, right, bottom, 0x000020u);
        if (index == selected) frame(left + 1, top + 1, right - 1, bottom - 1, 0x9090A0u);
        continue;
      }
      fill(left, top, right, bottom, e->colour);
      if (l.spacing == 1) {
        fill(right - 1, top, right, bottom, 0xFFFFFFu);
        fill(left, bottom - 1, right, bottom, 0xFFFFFFu);
      }
      if (index == selected) {
        const uint32_t mean =
            (((e->colour >> 16) & 0xFF) + ((e->colour >> 8) & 0xFF) + (e->colour & 0xFF)) / 3;
        frame(left + 1, top + 1, right - 1, bottom - 1, mean < 128 ? 0xE0E0E0u : 0x202020u);
      }
    }
  }
  fill(0, 0, width, 1, 0);
  fill(0, height - 1, width, height, 0);
  fill(0, 0, 1, height, 0);
  fill(width - 1, 0, width, height, 0);
}

void ScrollColorSetToIndex(int32_t index) {
  if (index < 0 || index >= color_set_count()) return;
  const ColorSetBuddyView& view = palette().buddy;
  set_color_set_selected_index(index);
  const int32_t row = index / view.Columns();
  const int32_t first = color_set_first_visible_row();
  const int32_t visible = view.VisibleRows();
  if (row < first)
    set_color_set_first_visible_row(int16_t(row));
  else if (row >= first + visible)
    set_color_set_first_visible_row(int16_t(std::max<int32_t>(row - visible + 1, 0)));
  notify_color_set_list();
}

ColorSetBuddyView& color_set_buddy_view() {
  return palette().buddy;
}

bool RenameColorSetEntry(int32_t index) {
  if (!color_set_exists()) return false;
  if (color_set_locked()) {
    show_alert(kColorSetLockedAlert);
    return false;
  }
  if (!color_set_entry(index)) return false;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kRenameDialog;
  dialog.items = {bw::platform::make_dialog_item(3, bw::platform::DialogItemKind::kEditText,
                                                 to_utf8(color_set_entry_name(index)))};
  dialog.items[0].select_text = true;
  if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
    return false;
  std::string name;
  if (!to_system(dialog.Find(3)->text, &name)) name.clear();
  return SetColorSetEntryName(index, name);
}

int32_t find_color_set_entry_by_name(const std::string& text) {
  int32_t best = -1;
  size_t best_length = 0;
  for (int32_t i = 0; i < color_set_count(); ++i) {
    const std::string name = color_set_entry_name(i);
    if (name.find(text) == std::string::npos) continue;
    if (best < 0 || name.size() < best_length) {
      best = i;
      best_length = name.size();
    }
  }
  return best;
}

bool FindSwatchDialog() {
  if (!color_set_exists()) return false;
  FindState find;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kFindDialog;
  using Kind = bw::platform::DialogItemKind;
  dialog.items = {bw::platform::make_dialog_item(1, Kind::kStaticText),
                  bw::platform::make_dialog_item(3, Kind::kCheckBox),
                  bw::platform::make_dialog_item(4, Kind::kCheckBox),
                  bw::platform::make_dialog_item(5, Kind::kEditText),
                  bw::platform::make_dialog_item(6, Kind::kStaticText)};
  dialog.items[0].enabled = false;  // OK waits for a found entry
  dialog.items[2].checked = true;   // colour mode first
  dialog.items[3].select_text = true;
  dialog.item_hit = &find_item_hit;
  dialog.item_hit_data = &find;
  if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed ||
      find.found < 0)
    return false;
  const std::optional<ColorSetEntry> e = color_set_entry(find.found);
  if (!e) return false;
  set_current_color(e->colour, false);
  select_color_slot(0);
  ScrollColorSetToIndex(find.found);
  return true;
}

bool RunColorSetSizeDialog() {
  const ColorSetLayout kept = color_set_layout();
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kSizeDialog;
  using Kind = bw::platform::DialogItemKind;
  dialog.items = {
      bw::platform::make_dialog_item(3, Kind::kEditText, std::to_string(kept.square_width)),
      bw::platform::make_dialog_item(4, Kind::kEditText, std::to_string(kept.square_height))};
  dialog.item_hit = &size_item_hit;
  if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed) {
    const ColorSetLayout now = color_set_layout();
    if (now.square_width != kept.square_width || now.square_height != kept.square_height)
      SetColorSetSquareSize(kept.square_width, kept.square_height);
    return false;
  }
  // The values standing at OK, for a runner that reports no item hits.
  size_item_hit(nullptr, dialog, 3);
  size_item_hit(nullptr, dialog, 4);
  return true;
}

void reset_color_set_palette_for_tests() {
  palette() = PaletteState{};
}

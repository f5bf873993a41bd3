#include "app/palettes/MenuBarObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/menus/MenuDispatch.h"
#include "app/palettes/ActiveField.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

constexpr uint32_t kStripMenuResourceType = 0x4D454E55;  // 'MENU'

bool strip_has_menu_resource(int16_t id) {
  return GetResourceName(kStripMenuResourceType, id, nullptr);
}

// The menu's title as a length-prefixed string.
void strip_title_of(pf::MenuRef menu, unsigned char out[256]) {
  const std::string& title = menu->title;
  out[0] = static_cast<unsigned char>(std::min<size_t>(title.size(), 255));
  std::memcpy(out + 1, title.data(), out[0]);
}

}  // namespace

int32_t menu_title_adjustment(int16_t menu_id) {
  std::string name;
  if (!GetResourceName(kStripMenuResourceType, menu_id, &name) || name.empty()) return 0;
  double offset = 0.0;
  if (!parse_number_in_range(name, &offset, 1.0, 0.0, false)) return 0;
  return static_cast<int32_t>(std::clamp(offset, -32768.0, 32767.0));
}

int16_t menu_bar_object::shown_menus() const {
  return std::clamp<int16_t>(menu_count, 0, kMaxMenus);
}

int32_t menu_bar_object::title_left(int16_t i) const {
  return frame.left + first_offset + i * title_spacing + menu_title_adjustment(menu_ids[i]);
}

void menu_bar_object::read_record(std::span<const uint8_t> stored) {
  if (stored.size() < static_cast<size_t>(kRecordSize)) return;
  const uint8_t* p = stored.data();
  const auto word = [&](size_t at) { return static_cast<int16_t>(pf::LoadBE16(p + at)); };
  first_offset = word(0);
  title_spacing = word(2);
  menu_count = word(4);
  for (int i = 0; i < kMaxMenus; ++i) menu_ids[i] = word(6 + 2 * static_cast<size_t>(i));
  bar_color = pf::LoadBE32(p + 16);
  text_color = pf::LoadBE32(p + 20);
  font_word = word(24);
  size_word = word(26);
}

void menu_bar_object::write_record(std::vector<uint8_t>& out) const {
  const size_t at = out.size();
  out.resize(at + kRecordSize);
  uint8_t* p = out.data() + at;
  const auto put = [&](size_t offset, int16_t v) {
    pf::StoreBE16(p + offset, static_cast<uint16_t>(v));
  };
  put(0, first_offset);
  put(2, title_spacing);
  // The count as read, so a palette packs back byte for byte.
  put(4, menu_count);
  for (int i = 0; i < kMaxMenus; ++i) put(6 + 2 * static_cast<size_t>(i), menu_ids[i]);
  pf::StoreBE32(p + 16, bar_color);
  pf::StoreBE32(p + 20, text_color);
  put(24, font_word);
  put(26, size_word);
}

bool menu_bar_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPalettePixelPhase || target.buffer == nullptr || !pf::qd_rects_meet(area, frame))
    return false;
  const auto local = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return pf::RegionRect{left - target.left, top - target.top, right - target.left,
                          bottom - target.top};
  };
  const QDRect clip{std::max(frame.top, area.top), std::max(frame.left, area.left),
                    std::min(frame.bottom, area.bottom), std::min(frame.right, area.right)};
  pf::DialogCanvas canvas{target.buffer, local(clip.left, clip.top, clip.right, clip.bottom)};
  pf::FillDialogRect(canvas, local(clip.left, clip.top, clip.right, clip.bottom), bar_color);
  pf::FillDialogRect(canvas, local(frame.left, frame.bottom - 1, frame.right, frame.bottom),
                     text_color);
  target.buffer->SetClip(clip.left - target.left, clip.top - target.top, clip.right - target.left,
                         clip.bottom - target.top);
  for (int16_t i = 0; i < shown_menus(); ++i) {
    pf::MenuRef menu = pf::GetMenuHandle(menu_ids[i]);
    // A menu without its resource draws nothing but keeps its place.
    if (menu == nullptr || !strip_has_menu_resource(menu_ids[i])) continue;
    unsigned char title[256];
    strip_title_of(menu, title);
    const int32_t x = title_left(i);
    const QDRect line{frame.top, static_cast<int16_t>(x), static_cast<int16_t>(frame.bottom - 1),
                      static_cast<int16_t>(x + interface_text_width(title) + 8)};
    palettes::draw_theme_text_centered(target.buffer, target.left, target.top, title, line,
                                       palettes::kThemeLabelFont, palettes::kJustifyLeft,
                                       text_color);
  }
  if (highlight_) {
    const QDRect& r = *highlight_;
    target.buffer->InvertRect(r.left - target.left, r.top - target.top, r.right - target.left,
                              r.bottom - target.top);
  }
  target.buffer->ClearClip();
  return true;
}

int16_t menu_bar_object::menu_at(int32_t h) const {
  int16_t j = 0;
  for (int16_t i = kMaxMenus; i >= 1; --i)
    if (pf::GetMenuHandle(menu_ids[i - 1]) != nullptr) {
      j = i;
      break;
    }
  if (j == 0) return -1;
  const int32_t spacing = std::max<int32_t>(title_spacing, 1);
  auto c = static_cast<int16_t>(std::clamp<int32_t>((h - first_offset) / spacing, 0, j - 1));
  // The column guess, refined by the titles' real places.
  const int32_t a = menu_title_adjustment(menu_ids[c]);
  const int32_t a2 = c < j - 1 ? menu_title_adjustment(menu_ids[c + 1]) : a;
  const int32_t left = frame.left + first_offset + c * title_spacing + std::min(a, 0);
  const int32_t right = left + title_spacing - 1 + std::min(a2 - a, 0) + 2;
  if (h < left - 4 && c > 0)
    --c;
  else if (h >= right && c < j - 1)
    ++c;
  return c;
}

bool menu_bar_object::click(const pf::EventRecord& event, int32_t h, int32_t /*v*/) {
  const int16_t c = menu_at(h);
  if (c < 0) return false;
  commit_active_edit_field();
  pf::MenuRef menu = pf::GetMenuHandle(menu_ids[c]);
  if (menu == nullptr || !strip_has_menu_resource(menu_ids[c])) return true;
  unsigned char title[256];
  strip_title_of(menu, title);
  if (c + 1 != menu_count && interface_text_width(title) >= title_spacing - 2)
    truncate_to_width(title, title_spacing - 2);
  const int32_t x =
      frame.left + first_offset + c * title_spacing + menu_title_adjustment(menu_ids[c]);
  const QDRect highlight{frame.top, static_cast<int16_t>(x - 2),
                         static_cast<int16_t>(frame.bottom - 1),
                         static_cast<int16_t>(x + interface_text_width(title) + 2)};
  int32_t top = frame.bottom, left = x - 2 + 1;
  if (palette_ != nullptr && palette_->window != nullptr)
    pf::LocalToGlobal(palette_->window, &left, &top);
  highlight_ = highlight;
  redraw_rect(true, highlight);
  const int32_t choice = pf::PopUpMenuSelect(menu, top, left, 1);
  highlight_.reset();
  if ((choice & 0xFFFF) != 0)
    Quarn::Brushwerk::Menus::handle_menu_selection(choice, event.modifiers, this);
  // The strip is drawn again without the highlight.
  redraw_rect(false, highlight);
  return true;
}

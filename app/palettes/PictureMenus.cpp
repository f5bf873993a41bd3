#include "app/palettes/PictureMenus.h"

#include <algorithm>
#include <cstring>

#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteRecordBytes.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme_buttons.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace palettes {

namespace picture_menu_detail {

constexpr uint32_t kPictureMenuListens = 0x10000;

void shift(QDRect& r, int16_t dh, int16_t dv) {
  r = {static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh),
       static_cast<int16_t>(r.bottom + dv), static_cast<int16_t>(r.right + dh)};
}

}  // namespace picture_menu_detail

namespace pmd = picture_menu_detail;

rect_picture_menu_object::rect_picture_menu_object() : value_(std::make_unique<int16_t>(0)) {}

rect_picture_menu_object::~rect_picture_menu_object() {
  set_listening(false);
}

void rect_picture_menu_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  picture.fetch_picture(load_be16(p));
  menu_id = load_be16(p + 2);
  take_field(command_, p + 4);
  take_field(data_source, p + 68);
  *value_ = 0;
  // The record keeps its id (written back as read); the menu is the one the
  // older palettes' id map names.
  const int16_t shown_menu = Quarn::Brushwerk::Tools::remap_legacy_id(menu_id);
  new_dialog_popup(&popup, CurResFile(), nullptr, -1, -1, shown_menu,
                   shown_menu >= 1 ? bp::GetMenuHandle(shown_menu) : nullptr, value_.get(), nullptr,
                   false);
  popup.box = bounds_;
  popup.host = palette_ != nullptr ? palette_->window : nullptr;
  if (picture.id() == -1)
    if (PopupMenuInstaller fill =
            popup_menu_installer(counted_text(data_source, sizeof data_source)))
      fill(&popup);
  flags_ |= pmd::kPictureMenuListens;
  set_listening(true);
}

void rect_picture_menu_object::write_record(std::vector<uint8_t>& out) const {
  append_be16(out, picture.store_picture(counted_text(name, sizeof name)));
  append_be16(out, menu_id);
  append_field(out, command_);
  append_field(out, data_source);
}

void rect_picture_menu_object::set_listening(bool listen) {
  if (listen == listening_ || data_source[0] == 0) return;
  register_listener_by_name(listen, data_source, this);
  listening_ = listen;
}

void rect_picture_menu_object::attach(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  popup.host = palette != nullptr ? palette->window : nullptr;
}

void rect_picture_menu_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  pmd::shift(popup.box, dh, dv);
}

void rect_picture_menu_object::grow(int16_t dh, int16_t dv) {
  palette_obj_base::grow(dh, dv);
  QDRect& a = popup.box;
  QDRect& b = popup.label_box;
  const auto add = [](int16_t& v, int16_t by) { v = static_cast<int16_t>(v + by); };
  if ((flags_ & kObjectRightFollows) != 0) {
    add(a.right, dh);
    add(b.right, dh);
    add(b.left, dh);
  }
  if ((flags_ & kObjectLeftFixed) == 0) add(a.left, dh);
  if ((flags_ & kObjectBottomFollows) != 0) {
    add(a.bottom, dv);
    add(b.bottom, dv);
  }
  if ((flags_ & kObjectTopFixed) == 0) {
    add(a.top, dv);
    add(b.top, dv);
  }
}

bool rect_picture_menu_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !rects_meet(area, frame))
    return false;
  const bp::RegionRect b{bounds_.left - target.left, bounds_.top - target.top,
                         bounds_.right - target.left, bounds_.bottom - target.top};
  const bp::RegionRect clip{area.left - target.left, area.top - target.top,
                            area.right - target.left, area.bottom - target.top};
  bp::DrawThemeButton(*target.buffer, b, clip, bp::kThemeSmallBevelButton, bp::kThemeStateActive,
                      (flags_ & kObjectPressed) != 0 ? bp::kThemeButtonOn : bp::kThemeButtonOff, 0);
  draw_picture(picture, {bounds_.top, bounds_.left}, target, rect_intersection(area, bounds_),
               PictureBlend::kByAlpha);
  return true;
}

bool rect_picture_menu_object::click(const bp::EventRecord& event, int32_t /*h*/, int32_t /*v*/) {
  flags_ |= kObjectPressed;
  redraw(true);
  int32_t left = popup.box.left, top = popup.box.bottom;
  if (palette_ != nullptr && palette_->window != nullptr)
    bp::LocalToGlobal(palette_->window, &left, &top);
  int32_t choice = 0;
  if (popup.menu != nullptr) {
    const int16_t under = bp::CountMenuItems(popup.menu) > 0 ? int16_t{1} : int16_t{0};
    choice = bp::PopUpMenuSelect(popup.menu, top, left, under);
  }
  const auto item = static_cast<int16_t>(choice & 0xFFFF);
  if (item != 0) {
    const std::string command = CommandName();
    if (menus::command_name_to_id(command) == -1) {
      menus::handle_menu_selection(choice, event.modifiers, this);
    } else if (!menus::menu_flags().command_pick_mode) {
      *value_ = item;
      menus::execute_command_by_name(command, this, choice, static_cast<int16_t>(event.modifiers));
    }
  }
  flags_ &= ~kObjectPressed;
  redraw(true);
  dialog_popup_update(&popup, false);
  return true;
}

void rect_picture_menu_object::GetStringValue(unsigned char* out) {
  if (out == nullptr) return;
  out[0] = 0;
  if (*value_ < 1 || popup.menu == nullptr) return;
  const std::string text = bp::GetMenuItemText(popup.menu, static_cast<uint16_t>(*value_));
  const size_t length = std::min<size_t>(text.size(), 255);
  out[0] = static_cast<uint8_t>(length);
  std::memcpy(out + 1, text.data(), length);
}

void rect_picture_menu_object::SetShortValue(int16_t n, int32_t now) {
  const bool changed = n + 1 != *value_;
  if (changed) *value_ = static_cast<int16_t>(n + 1);
  dialog_popup_update(&popup, false);
  redraw(changed && now != 0);
}

}  // namespace palettes

// Picture menus (kind 29): a picture on a small bevel button that pops up
// a menu; the chosen item runs the object's command with the menu and item,
// or, when the command is no legacy command, goes to the menu dispatcher.
// The menu is the 'MENU' of the record's id, or what the pop-up installer
// registered for the object's data source puts in it when the object has
// no picture resource. The value is the current item (0 the first).
//
// Picture buttons (kind 19) are rect_picture_object
// (app/palettes/PictureButtons.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/palettes/PaletteObject.h"
#include "app/palettes/PalettePictures.h"
#include "app/services/DialogPopup.h"

namespace palettes {

inline constexpr int16_t kPictureMenuKind = 29;

class rect_picture_menu_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 132;
  rect_picture_menu_object();
  ~rect_picture_menu_object() override;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  // Stores the picture first (a new one under the file's next unused id).
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // Pops the menu up under the button; true.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  void offset(int16_t dh, int16_t dv) override;
  void grow(int16_t dh, int16_t dv) override;
  void attach(legacy_palette* palette) override;
  void set_listening(bool listen) override;
  std::string CommandName() const override { return counted_text(command_, sizeof command_); }

  bool HasShortValue() override { return true; }
  bool HasStringValue() override { return true; }
  int16_t GetShortValue() override { return static_cast<int16_t>(*value_ - 1); }
  void GetStringValue(unsigned char* out) override;
  // Item n + 1 becomes current; a redraw only when it changed.
  void SetShortValue(int16_t n, int32_t redraw) override;

  mutable PalettePicture picture;
  DialogPopup popup;
  int16_t menu_id = -1;
  uint8_t command_[64] = {};
  uint8_t data_source[64] = {};

 private:
  std::unique_ptr<int16_t> value_;
  bool listening_ = false;
};

}  // namespace palettes

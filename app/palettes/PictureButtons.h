// Picture buttons (kind 19, rect_picture_object): a pixel picture that acts
// as a button. A press tracks the mouse (pressed while inside) and a release
// inside runs the button's command: a custom palette's attached command, or
// else the legacy command of the record's command name, which the button
// also listens to as a data source (the bridge enables, disables and
// highlights it). A button that takes clicks (flag 0x8000000) draws a small
// bevel under its picture, held in while pressed or highlighted; one
// without that flag draws only its picture.
//
// On a custom palette's card Shift drags the button instead
// (drag_custom_palette_button), which may destroy it. While the command
// picker waits the button takes the click and runs nothing.
//
// Packed record (130 bytes, big-endian): 0 the 'Z7PC' id of the picture
// (stored first on writing, -1 for none), 2 the help text and 66 the
// command name (length-prefixed, 64 bytes each). Neither the disabled state
// nor the highlight is stored.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/palettes/PaletteObject.h"
#include "app/palettes/PalettePictures.h"

inline constexpr int16_t kPictureButtonKind = 19;

class rect_picture_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 130;
  rect_picture_object();
  ~rect_picture_object() override;
  rect_picture_object(const rect_picture_object&) = delete;
  rect_picture_object& operator=(const rect_picture_object&) = delete;

  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  // A new id drops the picture and fetches 'Z7PC' `picture_id` from the
  // current resource file (a missing one is said and leaves none); -1 says
  // the id is not valid and leaves none. The current id changes nothing.
  void set_picture(int16_t picture_id, bool redraw) override;
  void set_listening(bool listen) override;
  // 205 (the drag hand) with Shift; 154 on a custom palette's button while
  // the command picker waits.
  int16_t cursor_id(const bw::platform::EventRecord& event) const override;
  // The record's command name; a custom palette's button without one runs
  // its attached command ("Use Command").
  std::string CommandName() const override;
  std::string help_field() const override { return help_label; }

  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return (picture_state & kDisabled) != 0; }
  bool HasBoolValue() override { return true; }
  bool GetBoolValue() override { return highlighted; }
  void SetBoolValue(bool on, int32_t redraw) override;

  static constexpr uint8_t kDisabled = 1;
  // Mutable: writing the record stores the picture and keeps its new id.
  mutable palettes::PalettePicture picture;
  // Up to 63 characters each.
  std::string help_label;
  uint8_t command_[64] = {};
  uint8_t picture_state = 0;
  bool highlighted = false;

 private:
  bool listening_ = false;
};

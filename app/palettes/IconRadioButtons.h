// Icon radio buttons (kind 2): the cells of a row of picture buttons of
// which one is selected, the tools of the toolbox among them. Each is a
// small bevel button with its 'Z7PC' picture, a member of a radio group of
// its palette or state (palette_radio_group, app/palettes/CompiledPalette.h)
// whose id range holds the cell's id; the group's value is the selected
// member's index. A click selects the cell and runs the group's command; a
// second mouse-down less than 16 ticks after the last release on any cell
// and within 2 pixels of it calls the group's double-click procedure
// (tool_group_double_click_table, by the group's double-click name).
//
// Alternatives: a group with kRadioGroupAlternatives holds the cells that
// can stand in one place of the row; its value is the object id of the
// member that shows, and only that member draws and takes clicks. Holding
// the button on the showing cell longer than the double-click time opens
// the alternatives strip (open_alternatives_strip), from which the chosen
// member takes the cell's place. Kind 30 is an alternative that shows only
// in the strip; it carries a second picture, stored with it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PalettePictures.h"

namespace palettes {

inline constexpr int16_t kIconRadioKind = 2;
inline constexpr int16_t kIconAlternativeKind = 30;
inline constexpr uint16_t kRadioGroupAlternatives = 0x2000;
// Bits of `icon_state`.
inline constexpr uint8_t kIconDisabled = 0x01;
inline constexpr uint8_t kIconHidden = 0x80;
// The mark of a cell that has alternatives.
inline constexpr uint32_t kAlternativesMarkColour = 0x222222;

class rect_rb_icon_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 140;
  ~rect_rb_icon_object() override;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  // Stores the picture first (a new one under the file's next unused id).
  void write_record(std::vector<uint8_t>& out) const override;
  // Joins the groups whose id ranges hold the cell's id: its radio group and
  // its alternatives group.
  void join_groups(std::vector<palette_radio_group>& groups) override;
  // An authored cell: the group's next member.
  void join_as_new_member(palette_radio_group& group);
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  palette_obj_base* object_at(int32_t h, int32_t v) override;
  void set_listening(bool listen) override;

  bool HasShortValue() override { return true; }
  int16_t GetShortValue() override { return group_index; }
  // Selects member n of the group and member n + 1 of the alternatives.
  void SetShortValue(int16_t n, int32_t redraw) override;
  // The whole group is enabled or disabled; without a group only a redraw.
  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return (icon_state & kIconDisabled) != 0; }
  void SetSelected(bool selected) override { is_selected = selected; }

  // Whether this cell is the alternative its place shows (true without
  // alternatives).
  bool showing() const { return alt_group == nullptr || alt_group->value == id; }
  // Makes member `index` of the group the selected one, redrawing the cells
  // that change; false when no member has that index.
  bool select_in_group(int16_t index, bool now);
  // The cells of the same list (palette or state) that belong to `g`.
  std::vector<rect_rb_icon_object*> members_of(const palette_radio_group* g) const;

  mutable PalettePicture picture;
  bool is_selected = false;
  uint8_t icon_state = 0;
  bool pressed = false;
  int16_t group_index = 0;
  palette_radio_group* group = nullptr;
  palette_radio_group* alt_group = nullptr;
  int16_t word_c = 0;
  uint8_t caption_extra[64] = {};
  uint8_t data_source[64] = {};
  QDPoint home{0, 0};

 private:
  bool listening_ = false;
};

// Kind 30: an alternative shown only in its strip, with a second picture.
class rect_rb_icon_X_object : public rect_rb_icon_object {
 public:
  static constexpr int32_t kRecordSize = 142;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget&, const QDRect&, int16_t) override { return false; }

  mutable PalettePicture alt_picture;
};

// The hold-to-open strip of a cell's alternatives: a borderless window
// beside the cell, one bevel cell per member with its picture, the member
// under the pointer pressed while the button is held. Releasing over a
// member makes it the one its place shows and selects it (running its
// group's command); releasing elsewhere changes nothing. The member chosen,
// or null.
rect_rb_icon_object* open_alternatives_strip(rect_rb_icon_object* cell,
                                             const bw::platform::EventRecord& event);

// The release remembered for the double-click test (tests).
void reset_icon_cells_for_tests();

}  // namespace palettes

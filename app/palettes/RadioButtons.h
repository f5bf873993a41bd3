// Kind 24: a small round radio button with its caption to its right, one
// member of a radio group of its palette or state (palette_radio_group,
// app/palettes/CompiledPalette.h). Exactly one member of a group is on; the
// group's value is that member's index (its id less the group's first id),
// and choosing another member runs the group's command by name.
//
// A member read from a palette joins the group whose id range holds its id
// (join_groups, called by the reader once the group list is read); the
// first member is the group's selected one until a choice is made. A member
// of no group keeps to itself: it draws and tracks, but selects nothing and
// runs nothing.
//
// Drawing is the project's own plain look in the control phase: a 13 x 13
// ring centred vertically at the left of the bounds, filled while on, the
// caption 17 pixels right of the bounds' left, dimmed while disabled.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteObject.h"

inline constexpr int16_t kRadioButtonKind = 24;

class radio_btn_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 138;
  static constexpr int16_t kButtonSide = 13;
  static constexpr int16_t kCaptionInset = 17;

  radio_btn_object() = default;
  ~radio_btn_object() override;
  radio_btn_object(const radio_btn_object&) = delete;
  radio_btn_object& operator=(const radio_btn_object&) = delete;

  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // Disabled: false. Else tracks the press (pressed while inside); a
  // release inside turns the member on and, when it was not the group's
  // choice, turns the old one off and runs the group's command. False for
  // a release outside.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }
  std::string CommandName() const override;

  // Joins the group of `groups` whose ids hold the object's; false (and
  // nothing joined) when none does. The first member becomes the group's
  // selected one; a member with a data source's name listens to it.
  bool join_radio_group(std::vector<palette_radio_group>& groups);
  void join_groups(std::vector<palette_radio_group>& groups) override { join_radio_group(groups); }
  // Joins `group` as its next member (an authored button), taking the
  // group's first id when it has none yet.
  void join_as_new_member(palette_radio_group& group);
  // The ring's square in the bounds.
  QDRect button_rect() const;

  // --- value protocol ---
  bool HasShortValue() override { return true; }
  int16_t GetShortValue() override { return group_index; }
  // Selects member n of the group: the one that is on goes off, member n
  // comes on and becomes the group's choice (`redraw` non-zero draws at
  // once). Nothing when n is the group's value or no member has index n.
  void SetShortValue(int16_t n, int32_t redraw) override;
  // Every member of the group takes the state; those that changed redraw.
  // A member of no group only redraws.
  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return disabled; }
  void SetSelected(bool selected) override { is_on = selected; }

  uint8_t mark = 0;
  bool is_on = false;
  bool disabled = false;
  bool pressed = false;
  int16_t group_index = 0;
  palette_radio_group* group = nullptr;
  int16_t word_b = -1, word_c = 9;
  uint8_t help_text[64] = {};
  uint8_t data_source[64] = {};

 private:
  radio_btn_object* member_at(int16_t index) const;
  bool listening_ = false;
};

// The small buttons of the older palettes that track a press themselves:
// the check box (kind 23), the two-state button (kind 6) and the mini
// button (kind 17). Each is pressed while the pointer is inside it during a
// press; only a release inside counts, and then the button toggles (the
// check box its check, the two-state button its state; the mini button has
// no state) and runs its command by name with itself, 0 and the press's
// modifiers.
//
// Their pictures are 'Z7PC' resources of the palette file (PalettePictures.h),
// read with the object and stored again, named after it, when it is packed.
// The check box and the two-state button draw with the toolbox look (the
// last phase); the mini button draws its picture into the palette's buffer
// (the pixel phase), with the pressed look of shaded top and left bands.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/palettes/PaletteObject.h"
#include "app/palettes/PalettePictures.h"

namespace palettes {

inline constexpr int16_t kTwoStateButtonKind = 6;
inline constexpr int16_t kMiniButtonKind = 17;
inline constexpr int16_t kCheckBoxKind = 23;

// What the three kinds share: the texts at the end of their records, the
// listening to the data source and the press tracking.
class tracked_button_object : public palette_obj_base {
 public:
  ~tracked_button_object() override;
  bool IsDisabled() const override { return disabled; }
  void SetEnabled(bool enabled, bool redraw) override;
  std::string CommandName() const override { return counted_text(command_, sizeof command_); }
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }
  // Joins (or leaves) the listeners of the data source named in the record.
  void set_listening(bool listen) override;

  bool disabled = false;
  bool pressed = false;
  uint8_t help_text[64] = {};
  uint8_t command_[64] = {};
  uint8_t data_source[64] = {};

 protected:
  // Tracks the press from the mouse-down; `crossed` hears every change of
  // the pointer being inside `bounds_`. True when released inside.
  template <class Crossed>
  bool track(const bw::platform::EventRecord& event, int32_t h, int32_t v, Crossed crossed);
  void run_command(const bw::platform::EventRecord& event);

 private:
  bool listening_ = false;
};

// Kind 23: a theme check box with the object's name as its label.
class check_box_object : public tracked_button_object {
 public:
  static constexpr int32_t kRecordSize = 202;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // Disabled or released outside: false, nothing changes.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  // Fits the rectangles to the label: its width plus 20, 20 high.
  void layout() override;

  bool HasBoolValue() override { return true; }
  bool GetBoolValue() override { return check_state; }
  void SetBoolValue(bool value, int32_t redraw) override;
  bool HasShortValue() override { return true; }
  int16_t GetShortValue() override { return check_state ? 1 : 0; }
  void SetShortValue(int16_t value, int32_t redraw) override { SetBoolValue(value != 0, redraw); }

  bool check_state = false;
  uint8_t kept_byte = 0;
  int16_t kept_words[3] = {-1, -1, 9};
};

// Kind 6: a small bevel button showing picture slot 3 while off and slot
// 4 while on. Slots 1, 2, 5 and 6 are carried and stored, not drawn.
class button_2_state_object : public tracked_button_object {
 public:
  static constexpr int32_t kRecordSize = 214;
  static constexpr int kSlots = 6;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  // Stores the pictures first (their ids change when they were new).
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // Disabled: taken, nothing done. Released outside: taken, no change.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;

  bool HasBoolValue() override { return true; }
  bool GetBoolValue() override { return on_state; }
  void SetBoolValue(bool value, int32_t redraw) override;

  // Slot n (1-6) is pictures[n - 1]; written back by the const pack.
  mutable PalettePicture pictures[kSlots];
  bool on_state = false;
  bool off_lit = false;
  bool on_lit = false;
  uint8_t kept_byte = 0;
  int16_t kept_words[2] = {1, 0};
};

// Kind 17: a picture that acts as a button; no value.
class mini_btn_object : public tracked_button_object {
 public:
  static constexpr int32_t kRecordSize = 198;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  // The pixel phase: the picture (at half strength while disabled), then
  // the pressed bands. False, drawing nothing, without a picture.
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // Disabled: false. Released outside: taken, nothing run.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;

  mutable PalettePicture picture;
  // -1: the button listens to its data source; any other value: it does not.
  int16_t source_word = -1;
};

}  // namespace palettes

// Kind 22: a vertical slider with a fixed number of notches. Its thumb is
// the palette art 'Z7BB' 4 drawn into the palette's pixels; while it is
// dragged it follows the pointer, the nearest notch is tracked, and the
// objects of its state whose user word marks its group or the tracked
// notch are shown pressed. A release on another notch stores it and runs
// the object's command.
//
// Geometry, with the thumb thumb_w x thumb_h and bounds {top, left,
// bottom, right}: step = (bottom - thumb_h - top) div (notches - 1); the
// thumb at offset e is {top + e, left, top + e + thumb_h, left + thumb_w};
// at rest e = position x step. The notch count and the track come from the
// palette file, so a count below 2 counts as 2 and a step below 1 as 1:
// neither divides by zero.
//
// The data source: the slider listens to the numbered source its record
// names. A name the numbered sources do not list but the data-binding
// registry holds as a 16.16 source (the Layers palette's "layer-opacity")
// is followed instead, as a fader shows a level: notch n stands for
// (notches - 1 - n) / (notches - 1), the top notch 1.0 and the bottom 0, a
// value between notches shows at the nearest. A release on another notch
// sets that source first (its listeners apply the value), then the command
// runs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/databinding/DataListener.h"
#include "app/palettes/PaletteObject.h"

namespace Quarn::Brushwerk::DataBinding {
template <typename T>
class TypedDataSource;
}

inline constexpr int16_t kNarrowSliderKind = 22;

// Presses (or releases) every object of `state` (the palette's own objects
// when null) whose user word is `word`: pressed objects carry
// kObjectPressed. Word -1 does nothing. With `redraw`, the union of the
// matched frames is drawn at once when the state is the one shown. True
// when some object matched.
bool press_objects_by_word(legacy_palette* palette, compiled_palette_state* state, int16_t word,
                           int16_t x, bool press, bool redraw);

class narrow_slider_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 208;
  ~narrow_slider_object() override;

  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  void set_listening(bool listen) override;
  std::string help_field() const override { return counted_text(spare_text, sizeof spare_text); }
  std::string CommandName() const override {
    return counted_text(command_name, sizeof command_name);
  }

  bool HasShortValue() override { return true; }
  int16_t GetShortValue() override { return position; }
  void SetShortValue(int16_t value, int32_t now) override;

  // The pixels between notches (at least 1) and the notch count used (at
  // least 2).
  int32_t step() const;
  int16_t notches() const;
  // The thumb at offset e from the track's top.
  QDRect thumb_at(int32_t e) const;
  // The thumb's offset now: at rest its notch's, while tracking moved by
  // the drag and pinned to the track; updates tracked_position.
  int32_t current_offset();
  // The 16.16 value notch n stands for, and the notch nearest a value.
  int32_t notch_value(int16_t n) const;
  int16_t notch_of(int32_t value) const;
  // Whether the slider follows a source of the data-binding registry.
  bool follows_source() const;

  int16_t kept_word = -1;
  int16_t position = 0;
  int16_t notch_count = 2;
  int16_t drag_offset = 0;
  int16_t tracked_position = 0;
  int16_t group_word = -1;
  int16_t notch_word_base = 0;
  bool tracking = false;
  uint8_t kept_byte = 0;
  uint8_t spare_text[64] = {};
  uint8_t command_name[64] = {};
  uint8_t data_source_name[64] = {};

 private:
  // Tells the slider of a followed source's changes.
  class SourceFollower : public Quarn::Brushwerk::DataBinding::IDataListener {
   public:
    explicit SourceFollower(narrow_slider_object* owner) : owner_(owner) {}
    void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;

   private:
    narrow_slider_object* owner_;
  };
  // The followed source, or null.
  Quarn::Brushwerk::DataBinding::TypedDataSource<int32_t>* followed() const;
  bool listening_ = false;
  std::unique_ptr<SourceFollower> follower_;
};

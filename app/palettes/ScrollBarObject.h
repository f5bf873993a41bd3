// Kind 21: a scroll bar in an older palette, scrolling one of its lists
// (the layers, the channels, the scripts, a drawer palette's cards ...).
// The object owns a toolbox scroll bar control (platform/toolbox/controls.h)
// in its palette's window and keeps it where the object is; what it scrolls
// comes from the two procedures the owner of the scrolled list binds to
// the list's name (app/menus/PaletteProcedures.h): the click procedure,
// which tracks the bar through track(), and the range procedure, which
// redraw() asks for the list's extent.
//
// Packed record, 132 bytes, big-endian: handler id (int16, -1: served by
// the scrolled list's procedures), the scrolled list's name and the data
// source the bar listens to (64 bytes each, length-prefixed), a word kept
// as read.
//
// The control is made when the object is attached to a palette that has a
// window (a read object has none until then) and made again, with its
// minimum, value and maximum, in the window of each palette it moves to,
// hidden each time; it shows while the object's state is the palette's
// current one and the palette's window shows.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/palettes/PaletteObject.h"
#include "platform/toolbox/controls.h"

inline constexpr int16_t kScrollBarKind = 21;

class scroll_bar_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 132;
  // Called at each step of a tracked click with the part under the mouse
  // (kControlNoPart while it is off the pressed part, the thumb's part
  // after each move of the thumb).
  using Step = std::function<void(scroll_bar_object& bar, int16_t part)>;

  scroll_bar_object() = default;
  // Made by the program: served by the procedures of `scrolled`.
  scroll_bar_object(const QDRect& rect, const std::string& scrolled);
  ~scroll_bar_object() override;
  scroll_bar_object(const scroll_bar_object&) = delete;
  scroll_bar_object& operator=(const scroll_bar_object&) = delete;

  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  // In the control phase, where `area` meets the bar: the control.
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // The scrolled list's click procedure answers, given the event with the
  // press at (h, v) in the window's coordinates; false without one or for
  // a bar that is not served by one. Text editing in the palettes ends
  // either way.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  // The control follows the object (hidden while it moves on the shown state).
  void offset(int16_t dh, int16_t dv) override;
  void grow(int16_t dh, int16_t dv) override;
  // Asks the range procedure (all 0 without one): maximum total - visible,
  // active, while part of the list is out of view, else maximum 0 and
  // inactive; then the bar is drawn again, unless it shows all of that
  // as it was last drawn whole (false then: nothing asked).
  bool redraw(bool now) override;
  void attach(legacy_palette* palette) override;
  void set_shown(bool shown) override;
  // The window showing or hiding takes the control along while the
  // object's state is the shown one; showing, the bar asks its range again.
  void palette_shown(bool shown) override;
  void made_from_item() override;

  // Follows a press on the bar (at the event's point, in the window's
  // coordinates as click() hands it on) until the release, calling `step` and drawing the bar after
  // each; the part the press was on (TrackControl's answer).
  int16_t track(const bw::platform::EventRecord& event, const Step& step);
  // The scrolled list's name and the listened source.
  std::string scrolled_name() const { return counted_text(scrolled_source, 64); }
  std::string source_name() const { return counted_text(data_source, 64); }

  int16_t handler_id = -1;
  bw::platform::ControlRef control = nullptr;
  uint8_t scrolled_source[64] = {};
  uint8_t data_source[64] = {};
  int16_t word_d = 0;

 private:
  bool on_shown_state() const;
  // Moves (and sizes) the control onto `bounds_`.
  void place_control(bool size);
  void listen(bool on);
  bool listening_ = false;
  // What the last drawing of the whole bar showed (none: not known): a
  // range asked again that changes none of it asks for no drawing (a list
  // refreshed at every stroke asks its bar each time).
  struct Shown {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    bool visible = false, enabled = false;
    int32_t value = 0, minimum = 0, maximum = 0;
    int16_t hilite = 0;
    bool operator==(const Shown&) const = default;
  };
  Shown shown_now() const;
  std::optional<Shown> drawn_;
};

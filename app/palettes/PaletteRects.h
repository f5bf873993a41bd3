// The rectangle kinds of the older palettes: flat colour areas (kind 18),
// shaped shadows (kind 3), program rectangles whose picture another area
// draws (kind 7) and the host of everything that draws itself with the
// toolbox, lists and panels (kind 20).
//
// Program rectangles and hosts find the code that serves them by the names
// in their records, through the procedure tables of app/menus/
// PaletteProcedures.h, at the moment of use: a name whose feature has not
// bound a procedure simply has none (a program rectangle then shows white).
// A host whose data source names a palette panel (create_palette_buddy)
// hands drawing, clicks, keys and size changes to the panel.
//
// Phases (PaletteObject.h): a shadow darkens the buffer in the shadow
// phase; a program rectangle copies its picture in the pixel phase and lets
// its procedure add marks in the last; a flat rectangle paints in the last.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/document/palettes/PaletteRectHooks.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PalettePictures.h"
#include "platform/os/signals.h"

namespace palettes {

inline constexpr int16_t kShapedShadowKind = 3;
inline constexpr int16_t kProgramRectKind = 7;
inline constexpr int16_t kFlatColourKind = 18;
// An object with it draws nothing in the pixel phase.
inline constexpr uint32_t kObjectSkipsPixels = 0x2000000;
// Cursor of the bottom strip by which a list resizes its palette.
inline constexpr int16_t kResizeStripCursor = 119;
// Over the Layers list with Command held: this plus the selection
// operation a click would do (0 replace .. 3 intersect).
inline constexpr int16_t kTransparencyCursor = 407;

// Kind 18: `color` (0xRRGGBB), or while on (flag kObjectPressed) `on_color`
// left of `split` and `color` from it (-1: no split, all `on_color`).
class rect_flat_color_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 138;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }

  uint32_t color = 0;
  uint32_t on_color = 0;
  int16_t split = 0;
  uint8_t help_text[64] = {};
  uint8_t text_b[64] = {};
};

// Kind 3: darkens the buffer below `bounds` through its 8-bit mask (255
// keeps a pixel, 0 makes it black) in the shadow phase only. The mask is a
// 'Z7P8' resource stored again under its id when the palette is packed.
class shaped_shadow_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 2;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;

  mutable PalettePicture mask;
};

// Kind 7: a picture the size of `bounds` that the procedure bound to
// `draw_source` renders (reach it through picture_block() from the
// procedure: the object comes as its first argument), copied into the
// buffer, at half strength while disabled or when the procedure asks.
// Clicks and double clicks go to the procedures bound to `command_name`.
class rect_program_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 264;
  ~rect_program_object() override;
  int32_t record_size() const override { return kRecordSize; }
  // A record naming a 'Z7PC' picture uses it; one that is missing shows
  // alert 11 and leaves the object without its listener.
  void read_record(std::span<const uint8_t> stored) override;
  // A picture the procedure renders is not stored: its id is written as
  // -1. One the record named is stored into the current resource file (the
  // file being packed) under its id, which is written.
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  // Keeps its size: moves by half the growth when anchored on both sides
  // (it stays centred), by all of it when only the far side follows.
  void grow(int16_t dh, int16_t dv) override;
  void set_listening(bool listen) override;
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }
  std::string CommandName() const override { return counted_text(command_, sizeof command_); }

  void SetEnabled(bool enabled, bool now) override;
  bool IsDisabled() const override { return disabled; }
  // The procedure reads the value itself: a value only redraws. A short
  // value is kept as the object's state word, which its procedure may read
  // (GetShortValue) to choose how the picture shows.
  void SetBoolValue(bool, int32_t now) override { redraw(now != 0); }
  void SetShortValue(int16_t value, int32_t now) override {
    state_word = value;
    redraw(now != 0);
  }
  int16_t GetShortValue() override { return state_word; }
  void SetFixedValue(int32_t, int32_t now) override { redraw(now != 0); }
  void SetStringValue(const unsigned char*, int32_t now) override { redraw(now != 0); }

  // The picture the drawing procedure renders into (pixel (0, 0) at the
  // top left of `bounds`); an empty view without one.
  PixelBlockRef picture_block() const { return picture.block(4); }
  // A picture of the object's size, made anew (after a move or read).
  void make_picture();

  // Mutable: writing the record stores a named picture and keeps its id.
  mutable PalettePicture picture;
  // Whether the picture is the one the record named, read (else the
  // procedure renders one; a missing one is written as -1 again).
  bool named_picture = false;
  int16_t handler_id = -1;
  uint8_t flag_a = 0, flag_b = 0, flag_d = 0;
  bool disabled = false;
  // Not stored: a palette read anew starts at 0.
  int16_t state_word = 0;
  uint8_t help_text[64] = {};
  uint8_t command_[64] = {};
  uint8_t data_source[64] = {};
  uint8_t draw_source[64] = {};

 private:
  bool listening_ = false;
};

// Kind 20: the host of a palette panel, or of the procedures bound to its
// names when it has none.
class quickdraw_rect_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 258;
  ~quickdraw_rect_object() override;
  int32_t record_size() const override { return kRecordSize; }
  // Listens to `data_source` and makes its panel from it.
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  bool key_down(const bw::platform::EventRecord& event) override;
  void grow(int16_t dh, int16_t dv) override;
  void offset(int16_t dh, int16_t dv) override;
  int16_t cursor_id(const bw::platform::EventRecord& event) const override;
  // The layer list and the mixer take option-clicks themselves.
  bool claims_option_click(const bw::platform::EventRecord& event) const override;
  void size_limits(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                   int16_t* max_height) const override;
  void constrain_size(const QDPoint& proposed, QDPoint* result) const override;
  void set_listening(bool listen) override;
  void attach(legacy_palette* palette) override;
  // Without a panel its own text; with one the panel answers by point, so
  // here the host's name stands for it.
  std::string help_field() const override;

  void SetEnabled(bool enabled, bool now) override;
  bool IsDisabled() const override { return disabled; }

  // Whether a point (window coordinates) lies in the strip by which the
  // list resizes its palette: the bottom 3 rows of the main lists.
  bool in_resize_strip(int32_t v) const;
  CPalettedBuddy* panel() const { return panel_.get(); }
  // Gives the host a panel (tests, and hosts made by the program).
  void set_panel(std::unique_ptr<CPalettedBuddy> panel);

  int16_t handler_id = -1;
  bool disabled = false;
  uint8_t help_text[64] = {};
  uint8_t click_source[64] = {};
  uint8_t data_source[64] = {};
  uint8_t draw_source[64] = {};

 private:
  std::unique_ptr<CPalettedBuddy> panel_;
  palette_rect_item item_;
  bool listening_ = false;
};

// Asked by a host when a press falls in its resize strip: the palette is
// resized live from the point (window coordinates) until the button is up.
// The shell's palette windows resize; they listen.
inline bw::signals::Signal<legacy_palette*, int32_t, int32_t> palette_resize_from_object{
    "palette_resize_from_object"};

}  // namespace palettes

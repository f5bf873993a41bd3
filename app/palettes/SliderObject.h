// Kind 8: the older palettes' slider, a horizontal legacy slider
// (app/controls/LegacySlider.h) with its name drawn to its left and a
// numeric field (label_rect) beside it. The command name chooses the
// procedures that bind the slider to the application's value (attach) and
// that see each move (change); the command itself runs when the user lets
// go of the slider, and when the field's typed number is committed.
//
// The legacy slider draws into a port of its own, in the palette window's
// coordinates; the object copies the slider's part of that port into the
// palette's pixels when the window draws it, and while the slider is
// dragged every move redraws it at once, so the thumb follows the mouse.
//
// Values are 16.16 for most value formats; format -1 is a plain integer
// field that cannot be typed into (a click there is a slider click). A
// typed number is converted by its format (app/palettes/PaletteNumbers.h)
// and clamped to the range; a text that is no number shows the alert of
// the number reader and keeps the value.
//
// A record with kObjectEditForm is an edit field instead
// (app/palettes/EditTextObject.h). Packed as the 222 bytes it was read
// from. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteTextEdit.h"

struct LegacySlider;
struct LegacyPort;

class slider_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 222;
  // As made from an item: value 0, range 0..1.0, step 0.01, no slider and
  // no field until read_record or made_from_item builds them.
  slider_object();
  ~slider_object() override;
  slider_object(const slider_object&) = delete;
  slider_object& operator=(const slider_object&) = delete;

  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  bool key_down(const bw::platform::EventRecord& event) override;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool label_hits() const override { return true; }
  // The slider, its rings and the field (one pixel taller than label_rect).
  bool hit_test(int32_t h, int32_t v) const override;
  void grow(int16_t dh, int16_t dv) override;
  void offset(int16_t dh, int16_t dv) override;
  bool redraw(bool now) override;
  void attach(legacy_palette* palette) override;
  void set_listening(bool listen) override;
  // Takes the typed number (when `commit`) and leaves the field.
  void end_text_editing(bool commit) override;
  std::string help_field() const override { return counted_text(label, sizeof label); }
  std::string CommandName() const override {
    return counted_text(command_name, sizeof command_name);
  }

  bool HasFixedValue() override { return true; }
  // While the field is edited its typed number is taken first.
  int32_t GetFixedValue() override;
  void SetFixedValue(int32_t value, int32_t now) override;
  void SetShortValue(int16_t value, int32_t now) override;
  void SetEnabled(bool enabled, bool now) override;
  bool IsDisabled() const override { return disabled; }

  // The slider's label becomes `text` (a counted string) and is redrawn.
  void set_slider_label(const unsigned char* text);
  // The value the slider moves: `value` until an attach procedure points
  // the slider elsewhere.
  int32_t* bound_value() const;
  // Points the slider at `target` (attach procedures); null: back to
  // `value`.
  void bind_value(int32_t* target);
  // The field's text for the value now (the format's formatter, else the
  // plain integer), leading blanks removed.
  std::string value_text() const;
  // Takes the field's typed number into the slider (nothing for format
  // -1); false when the text is no number (alert shown).
  bool take_typed_text();
  // The area the slider's name is drawn in, left of the slider.
  QDRect title_rect() const;
  LegacySlider* legacy_slider() const { return slider_; }
  const PaletteTextEdit* field() const { return field_.get(); }

  int32_t value = 0;
  int16_t word_a = -1;
  uint8_t byte_a = 0, byte_b = 0;
  bool disabled = false;
  bool tracking = false;
  int32_t minimum = 0;
  int32_t maximum = 65536;
  int32_t step = 655;
  int16_t font_id = -1;
  int16_t font_size = 9;
  int16_t value_format = -1;
  int16_t word_d = 0;
  uint8_t label[64] = {};
  uint8_t command_name[64] = {};
  uint8_t data_source_name[64] = {};

 private:
  void make_slider();
  void make_field();
  void ensure_port();
  void show_value(bool select);
  void redraw_field(bool now);
  QDRect slider_area() const;
  QDRect field_rect() const;
  QDRect drawn_frame() const;
  // The part `redraw` asks to draw again.
  QDRect redraw_area() const;

  LegacySlider* slider_ = nullptr;
  std::unique_ptr<LegacyPort> port_;
  std::unique_ptr<PaletteTextEdit> field_;
  bool listening_ = false;
  // The user typed into the field since it last showed the value: only
  // then is its text taken, so a shown (rounded) value never replaces the
  // exact one.
  bool edited_ = false;
  // What the last drawing of the whole slider showed (none: not known).
  // A value told again that changes none of it asks for no drawing: a
  // brush switch tells every slider its value, most of them unchanged.
  struct Shown {
    int32_t value = 0, minimum = 0, maximum = 0;
    bool disabled = false, edited = false, active = false;
    int32_t selection_start = 0, selection_end = 0;
    std::string text, title;
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Shown&) const = default;
  };
  Shown shown_now() const;
  std::optional<Shown> drawn_;
  Quarn::Brushwerk::Menus::SliderFormatProc formatter_ = nullptr;
  Quarn::Brushwerk::Menus::SliderChangeProc change_ = nullptr;

  // The legacy slider's change callback while one of these is dragged:
  // the command's change procedure sees the value, and the slider is
  // redrawn in the palette at once.
  static void slider_moved();
};

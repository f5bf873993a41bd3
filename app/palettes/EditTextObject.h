// Kind 27: the older palettes' editable field, one line in a text record.
// A plain field holds text, or a number when it has a range; the numeric
// form (flag kObjectEditForm, read from a slider description, kind 8 with
// that flag) shows a 16.16 value through the value format's formatter,
// steps it with the up and down arrows, reads typed numbers back through
// the format's conversion (app/palettes/PaletteNumbers.h) and carries a
// small arrow button in its label rectangle that opens its legacy slider
// in a strip under the field (app/palettes/DropDownSlider.h).
//
// The field with the keyboard is kept in ActiveField.h: a click
// makes this field the one, and ending its editing there keeps the text and
// runs the field's command.
//
// Packed as 200 bytes whatever it was read from (a slider description
// becomes kind 27). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteTextEdit.h"

inline constexpr int32_t kSliderRecordSize = 222;

struct LegacySlider;
namespace palettes {
class CDropDownSliderControl;
}

class edit_text_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 200;
  // `slider_layout`: the record to read is a slider description's.
  explicit edit_text_object(bool slider_layout = false);
  ~edit_text_object() override;
  edit_text_object(const edit_text_object&) = delete;
  edit_text_object& operator=(const edit_text_object&) = delete;

  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  bool key_down(const bw::platform::EventRecord& event) override;
  int32_t record_size() const override { return slider_layout_ ? kSliderRecordSize : kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool label_hits() const override { return (flags_ & kObjectEditForm) != 0; }
  void grow(int16_t dh, int16_t dv) override;
  void offset(int16_t dh, int16_t dv) override;
  void layout() override;
  void set_listening(bool listen) override;
  // Deactivates the text record; with `commit` the command runs.
  void end_text_editing(bool commit) override;
  std::string help_field() const override { return counted_text(spare_text, sizeof spare_text); }
  std::string CommandName() const override {
    return counted_text(command_name, sizeof command_name);
  }

  bool HasFixedValue() override { return true; }
  bool HasShortValue() override { return min_value != 0 || max_value != 0; }
  bool HasStringValue() override { return min_value == 0 && max_value == 0; }
  // The typed number, converted and clamped.
  int32_t GetFixedValue() override;
  int16_t GetShortValue() override;
  void GetStringValue(unsigned char* out) override;
  void SetBoolValue(bool value, int32_t now) override;
  void SetShortValue(int16_t value, int32_t now) override;
  // Shows the bound value when the field has one, else `value`.
  void SetFixedValue(int32_t value, int32_t now) override;
  void SetStringValue(const unsigned char* text, int32_t now) override;
  void SetEnabled(bool enabled, bool now) override;
  bool IsDisabled() const override { return disabled; }

  // Runs the command with this field and its command flags.
  void commit();
  // The value a bind procedure pointed the field at; null for none. The
  // drop-down slider moves it too.
  void bind_value(int32_t* value);
  // The drop-down slider's record and strip; null for a plain field.
  LegacySlider* legacy_slider() const { return slider_; }
  palettes::CDropDownSliderControl* drop_down() const { return drop_down_.get(); }
  // While one lives, the drop-down slider's moves reach `field`: its text
  // shows the value and the command's change procedure sees it.
  class SliderChanges {
   public:
    explicit SliderChanges(edit_text_object* field);
    ~SliderChanges();
    SliderChanges(const SliderChanges&) = delete;
    SliderChanges& operator=(const SliderChanges&) = delete;

   private:
    edit_text_object* saved_;
  };
  bool has_slider() const { return has_slider_; }
  const PaletteTextEdit* text_edit() const { return te_.get(); }
  PaletteTextEdit* text_edit() { return te_.get(); }

  int16_t value_format = -1;
  int16_t font_id = -1;
  int16_t font_size = 9;
  int32_t min_value = 0;
  int32_t max_value = 0;
  int32_t step = 0;
  uint8_t spare_text[64] = {};
  uint8_t command_name[64] = {};
  uint8_t data_source_name[64] = {};
  int16_t command_flags = 0;
  bool disabled = false;

 private:
  void build();
  void make_drop_down_slider();
  bool click_arrow(const bw::platform::EventRecord& event);
  static void slider_changed();
  void show_text(const std::string& text, bool now);
  void redraw_text(bool now);
  std::string formatted(int32_t value) const;
  bool slider_layout_ = false;
  bool has_slider_ = false;
  bool listening_ = false;
  int32_t* bound_value_ = nullptr;
  Quarn::Brushwerk::Menus::SliderFormatProc formatter_ = nullptr;
  std::unique_ptr<PaletteTextEdit> te_;
  // The drop-down slider's value while no bind procedure points it at the
  // application's.
  int32_t slider_value_ = 0;
  LegacySlider* slider_ = nullptr;
  std::unique_ptr<palettes::CDropDownSliderControl> drop_down_;
};

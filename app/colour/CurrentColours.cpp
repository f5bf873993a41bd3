#include "app/colour/CurrentColours.h"

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColourPicker.h"
#include "app/colour/ColourScriptCommands.h"
#include "app/colour/PaperColour.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/ColourRecords.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/Primitives.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/tools/PaintBucket.h"
#include "platform/toolbox/dialogs.h"
#include "rip/PackedColour.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

// The numbered data sources the older palettes follow.
enum : int16_t {
  kIdBackgroundColor = 4,
  kIdColorBlue = 103,
  kIdColorGreen = 104,
  kIdColorHue = 105,
  kIdColorRed = 107,
  kIdColorSaturation = 108,
  kIdColorValue = 110,
  kIdCurrentColor = 136,
  kIdFillPreview = 138,
  kIdHsvSquare = 212,
  kIdInfoTopLeft = 359,
  kIdInfoBottomRight = 360,
  kIdFillSelector = 365,
};

constexpr ColourSlot kInitialCurrent{0x55ff8000u, 0x00ff0000u};
constexpr ColourSlot kInitialBackground{0x0000ff00u, 0x00ffffffu};

enum class Edited { kNone, kCurrent, kBackground };

struct Colours {
  ColourSlot current = kInitialCurrent;
  ColourSlot background = kInitialBackground;
  Edited edited = Edited::kNone;
};

Colours& colours() {
  static Colours c;
  return c;
}

ColourSlot& edited_slot() {
  Colours& c = colours();
  return c.edited == Edited::kBackground ? c.background : c.current;
}

bool is_current() {
  return colours().edited != Edited::kBackground;
}

// The paint words of the engine: word 0 the current colour, word 1 the
// background colour. Writing one also tells the engine the colours changed.
void set_paint_word(int index, uint32_t rgb) {
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  uint32_t& word = index == 0 ? main : background;
  const bool changed = word != rgb;
  word = rgb;
  set_current_colours(main, background);
  // The shapes' property bar follows a real change only: choosing which slot
  // the picker edits pushes the same colour out again.
  if (changed) {
    if (index == 0)
      on_primary_colour_changed(rgb);
    else
      on_secondary_colour_changed(rgb);
    paint_colours_changed();
  }
}

// The paint word takes the colour moved into the printable range while
// printable colours are on; the slot keeps the colour as chosen.
void push_out(uint32_t rgb, bool current) {
  clip_to_printable_color(&rgb);
  set_paint_word(current ? 0 : 1, rgb);
}

void record_edited() {
  const Colours& c = colours();
  if (is_current())
    record_color_command(true, c.current.rgb);
  else
    record_color_command(false, c.background.rgb);
}

// Only a change of the current slot reaches the text layer: a background
// colour change would otherwise give it the unchanged colour again.
void announce_paint_colour(bool live) {
  if (is_current()) current_paint_colour_changed(live);
}

// `sliders`: the RGB form refreshes the picker's sliders around the
// read-outs; the HLS forms leave them.
void apply(ColourSlot value, bool live, bool record = true, bool sliders = false) {
  edited_slot() = value;
  const bool current = is_current();
  push_out(value.rgb, current);
  update_color_picker_controls(current, live);
  announce_paint_colour(live);
  if (record) record_edited();
  if (sliders) refresh_color_sliders();
  publish_color_readouts(live);
  if (sliders) refresh_color_sliders();
  update_color_picker_controls(current, live);
}

}  // namespace

namespace current_colours_detail {

// Set while this file gives the two named sources the edited colour: their
// listeners then hear the colour they already have and leave it.
int& publishing() {
  static int depth = 0;
  return depth;
}

struct Publishing {
  Publishing() { ++publishing(); }
  ~Publishing() { --publishing(); }
  Publishing(const Publishing&) = delete;
  Publishing& operator=(const Publishing&) = delete;
};

// A colour a control of the newer interface put into one of the sources.
// Steps run even when the edited slot holds it already, so a swatch clicked
// twice still records and pushes its colour out.
void apply_bound(uint32_t hls, uint32_t rgb) {
  if (colours().edited == Edited::kNone) return;
  const ColourSlot slot = edited_slot();
  apply(hls != slot.hls ? ColourSlot{hls, rgb} : slot, false);
  // The sliders and the other source follow the new colour.
  refresh_color_sliders();
}

class BoundColour final : public db::IDataListener {
 public:
  explicit BoundColour(bool holds_hls) : holds_hls_(holds_hls) {}
  void OnDataChanged(db::IDataSource* source) override {
    auto* typed = dynamic_cast<db::TypedDataSource<uint32_t>*>(source);
    if (typed == nullptr || publishing() > 0) return;
    const uint32_t value = typed->GetValue();
    if (holds_hls_)
      apply_bound(value, hls_to_rgb(value));
    else
      apply_bound(rgb_to_hls(value), value);
  }

 private:
  bool holds_hls_;
};

class ClickColor final : public db::EventResponder {
 public:
  ClickColor() : db::EventResponder(db::kResponderCurrentColorClick) {}
  void OnClick(db::IEventSender*, db::IEventArguments*) override { pick_current_color(); }
};

// The listeners come first so that they outlive the sources they hear.
struct Bindings {
  BoundColour hls_listener{true};
  BoundColour rgb_listener{false};
  std::unique_ptr<db::DataSource<uint32_t>> hls;
  std::unique_ptr<db::DataSource<uint32_t>> rgb;
  std::unique_ptr<ClickColor> click;
};

Bindings& bindings() {
  static Bindings b;
  return b;
}

Bindings& made_bindings() {
  Bindings& b = bindings();
  if (!b.hls) {
    // Made while the edited slot is still empty, when a first notification
    // would change nothing; so the listeners are attached without one.
    b.hls = std::make_unique<db::DataSource<uint32_t>>(db::kSourceCurrentColor, kInitialCurrent.hls,
                                                       false);
    b.rgb = std::make_unique<db::DataSource<uint32_t>>(db::kSourceCurrentColorRgb,
                                                       kInitialCurrent.rgb, false);
    b.hls->AddListener(&b.hls_listener, false);
    b.rgb->AddListener(&b.rgb_listener, false);
  }
  if (!b.click) b.click = std::make_unique<ClickColor>();
  return b;
}

}  // namespace current_colours_detail

namespace ccd = current_colours_detail;

void install_current_colour_sources() {
  ccd::made_bindings();
}

void publish_bound_colours(ColourSlot slot) {
  ccd::Bindings& b = ccd::made_bindings();
  const ccd::Publishing guard;
  b.hls->SetValue(slot.hls);
  b.rgb->SetValue(slot.rgb);
}

ColourSlot bound_colours() {
  const ccd::Bindings& b = ccd::made_bindings();
  return {b.hls->GetValue(), b.rgb->GetValue()};
}

ColourSlot current_colour_slot() {
  return colours().current;
}
ColourSlot background_colour_slot() {
  return colours().background;
}
bool colour_slot_edited() {
  return colours().edited != Edited::kNone;
}
bool current_slot_edited() {
  return colours().edited == Edited::kCurrent;
}
ColourSlot edited_colour_slot() {
  return edited_slot();
}
void set_edited_colour_slot(ColourSlot slot) {
  edited_slot() = slot;
}

void set_current_color(uint32_t rgb, bool live) {
  apply({rgb_to_hls(rgb), rgb}, live, true, true);
}

void set_current_color_hls(uint32_t hls, bool live) {
  apply({hls, hls_to_rgb(hls)}, live);
}

void set_current_color_hls_unrecorded(uint32_t hls, bool live) {
  apply({hls, hls_to_rgb(hls)}, live, false);
}

void set_current_and_background_colors(uint32_t current_rgb, uint32_t background_rgb) {
  Colours& c = colours();
  const Edited before = c.edited;
  c.edited = Edited::kBackground;
  set_current_color(background_rgb, false);
  c.edited = Edited::kCurrent;
  set_current_color(current_rgb, false);
  c.edited = before;
}

void show_colours_in_picker(uint32_t current_rgb, uint32_t background_rgb) {
  Colours& c = colours();
  const Edited before = c.edited;
  for (const Edited which : {Edited::kBackground, Edited::kCurrent}) {
    const uint32_t rgb = which == Edited::kCurrent ? current_rgb : background_rgb;
    c.edited = which;
    edited_slot() = ColourSlot{rgb_to_hls(rgb), rgb};
    push_out(rgb, which == Edited::kCurrent);
    update_color_picker_controls(which == Edited::kCurrent, false);
  }
  c.edited = before;
  refresh_color_sliders();
  publish_color_readouts(false);
}

void select_color_slot(int32_t selector) {
  ColourSlot& slot = edited_slot();
  slot.hls = rgb_to_hls(slot.rgb);
  const bool as_current = selector == 1 || (selector != 2 && is_current());
  push_out(slot.rgb, as_current);
  refresh_color_sliders();
  if (as_current) current_paint_colour_changed(false);
  update_color_picker_controls(false, false);
  update_color_picker_controls(true, false);
  publish_color_readouts(false);
}

void swap_colors() {
  Colours& c = colours();
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  // The exchanged words keep whatever clip they had: the swap exchanges
  // them as they are.
  set_current_colours(background, main);
  std::swap(c.current, c.background);
  if (main != background) {
    on_primary_colour_changed(background);
    on_secondary_colour_changed(main);
    paint_colours_changed();
  }
  refresh_color_sliders();
  notify_data_source_flag(kIdCurrentColor, true);
  notify_data_source_flag(kIdHsvSquare, true);
  notify_data_source_flag(kIdBackgroundColor, true);
  publish_color_readouts(true);
  // A swap is a finished change: the text layer takes the new current
  // colour at once.
  current_paint_colour_changed(false);
  record_color_command(true, c.current.rgb);
  record_color_command(false, c.background.rgb);
}

namespace {

// Makes `which` the edited slot and tells the colour controls.
void announce_edited(Edited which) {
  colours().edited = which;
  const bool background = which == Edited::kBackground;
  notify_data_source_flag(kIdCurrentColor, background);
  notify_data_source_flag(kIdHsvSquare, background);
  notify_data_source_flag(kIdBackgroundColor, false);
  notify_data_source(kIdCurrentColor, int32_t(edited_slot().rgb), true);
  select_color_slot(0);
}

bool make_edited(Edited which) {
  if (colours().edited != which) announce_edited(which);
  return true;
}

bool pick(Edited which) {
  Colours& c = colours();
  ColourSlot& slot = which == Edited::kBackground ? c.background : c.current;
  uint32_t chosen = 0;
  if (!run_system_color_picker(slot.rgb, &chosen)) return false;
  if (chosen == slot.rgb) return true;
  slot = {rgb_to_hls(chosen), chosen};
  announce_edited(which);
  return true;
}

}  // namespace

void edit_slot_in_picker(bool background) {
  const Edited which = background ? Edited::kBackground : Edited::kCurrent;
  if (colours().edited == which) return;
  colours().edited = which;
  notify_data_source_flag(kIdCurrentColor, background);
  notify_data_source_flag(kIdHsvSquare, background);
  notify_data_source_flag(kIdBackgroundColor, false);
  notify_data_source(kIdCurrentColor, int32_t(edited_slot().rgb), true);
  refresh_color_sliders();
  update_color_picker_controls(false, false);
  update_color_picker_controls(true, false);
  publish_color_readouts(false);
}

bool make_current_color_edited() {
  return make_edited(Edited::kCurrent);
}
bool make_background_color_edited() {
  return make_edited(Edited::kBackground);
}
bool pick_current_color() {
  return pick(Edited::kCurrent);
}
bool pick_background_color() {
  return pick(Edited::kBackground);
}

bool run_system_color_picker(uint32_t rgb, uint32_t* result, const std::string& prompt) {
  bw::platform::RGBColor16 c = rgb_from_int(rgb);
  if (bw::platform::PickColor(prompt, c) != bw::platform::PickerOutcome::kChosen) return false;
  *result = uint32_t(c.red / 257) << 16 | uint32_t(c.green / 257) << 8 | uint32_t(c.blue / 257);
  return true;
}

void finish_current_colour_change() {
  announce_paint_colour(false);
}

void publish_color_readouts(bool live) {
  const ColourSlot& s = edited_slot();
  set_data_source_value(kIdColorRed, int16_t((s.rgb >> 16) & 0xFF), live);
  set_data_source_value(kIdColorGreen, int16_t((s.rgb >> 8) & 0xFF), live);
  set_data_source_value(kIdColorBlue, int16_t(s.rgb & 0xFF), live);
  set_data_source_value(kIdColorHue, int16_t(((s.hls >> 24) * 100) >> 8), live);
  set_data_source_value(kIdColorSaturation, int16_t(((s.hls >> 16) & 0xFF) * 100 / 255), live);
  set_data_source_value(kIdColorValue, int16_t(((s.hls >> 8) & 0xFF) * 100 / 255), live);
  notify_data_source_flag(kIdInfoTopLeft, live);
  notify_data_source_flag(kIdInfoBottomRight, live);
}

void update_color_picker_controls(bool current, bool live) {
  if (current) {
    notify_data_source_flag(kIdCurrentColor, live);
    notify_data_source_flag(kIdHsvSquare, live);
    notify_data_source_flag(kIdFillPreview, live);
    notify_data_source(kIdCurrentColor, int32_t(edited_slot().rgb), live);
    if (Quarn::Brushwerk::Tools::get_fill_source() == 0)
      notify_data_source_state(kIdFillSelector, false, live);
  } else {
    notify_data_source_flag(kIdCurrentColor, live);
    notify_data_source_flag(kIdBackgroundColor, live);
  }
}

void record_color_command(bool current, uint32_t rgb) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const std::vector<uint8_t> record = encode_colour_record(current, rgb);
  write(record.data(), int32_t(record.size()), 0);
}

void play_colour_into_slot(bool current, uint32_t rgb) {
  Colours& c = colours();
  (current ? c.current : c.background) = {rgb_to_hls(rgb), rgb};
  set_paint_word(current ? 0 : 1, rgb);
  record_color_command(current, rgb);
  if (c.edited != Edited::kNone) select_color_slot(0);
}

void reset_colors() {
  Colours& c = colours();
  if (c.edited == Edited::kNone) c.edited = Edited::kCurrent;
  edited_slot() = {0, 0};
  // Early in start-up the engine is not made yet: the words are written
  // without telling it, and nothing is published.
  engine_host_variables& h = engine_host_store();
  h.current_colour = 0;
  h.current_colour_hls = 0;
  h.background_colour = 0x00ffffff;
  h.dab.dab_colour = 0;
  h.dab.dab_second_colour = 0x00ffffff;
}

void init_colors() {
  reset_colors();
  select_color_slot(0);
}

void save_colors_to_settings() {
  GeneralPreferences& prefs = general_preferences();
  prefs.set_i32(gp::kMainColour, int32_t(colours().current.rgb));
  prefs.set_i32(gp::kBackgroundColour, int32_t(colours().background.rgb));
}

void restore_colors_from_settings() {
  const GeneralPreferences& prefs = general_preferences();
  // Only the colour bytes: a damaged record's top byte must not reach the
  // paint words.
  set_current_and_background_colors(uint32_t(prefs.i32(gp::kMainColour)) & 0x00FFFFFFu,
                                    uint32_t(prefs.i32(gp::kBackgroundColour)) & 0x00FFFFFFu);
}

void reset_current_colours_for_tests() {
  colours() = Colours{};
  ccd::Bindings& b = ccd::bindings();
  if (b.hls) b.hls->RemoveListener(&b.hls_listener);
  if (b.rgb) b.rgb->RemoveListener(&b.rgb_listener);
  b.hls.reset();
  b.rgb.reset();
  b.click.reset();
}

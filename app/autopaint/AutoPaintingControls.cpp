#include "app/autopaint/AutoPaintingControls.h"

#include "app/autopaint/AutoPainting.h"
#include "app/databinding/SharedNames.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/services/DataSourceBridge.h"

namespace bw::autopaint {

namespace {

namespace menus = Quarn::Brushwerk::Menus;

std::unique_ptr<AutoPaintingSources>& SourcesSlot() {
  static std::unique_ptr<AutoPaintingSources> sources;
  return sources;
}

// The slider fields: the command that sets each, and the source showing it.
struct SliderField {
  const char* command;
  int32_t source;
  int32_t AutoPaintingSettings::*field;
};
constexpr SliderField kSliders[] = {
    {"AutoPaint Randomness", kSourceRandomness, &AutoPaintingSettings::randomness},
    {"AutoPaint Pressure", kSourcePressure, &AutoPaintingSettings::pressure},
    {"AutoPaint Length", kSourceLength, &AutoPaintingSettings::length},
    {"AutoPaint Direction", kSourceDirection, &AutoPaintingSettings::rotation},
    {"AutoPaint Size", kSourceSize, &AutoPaintingSettings::brushSize},
    {"AP Speed", kSourceSpeed, &AutoPaintingSettings::speed},
};

struct FlagField {
  const char* command;
  int32_t source;
  bool AutoPaintingSettings::*field;
};
constexpr FlagField kFlagFields[] = {
    {"AutoPaint Pres Rnd", kSourcePressureRandom, &AutoPaintingSettings::randomPressure},
    {"AutoPaint Length Rnd", kSourceLengthRandom, &AutoPaintingSettings::randomLength},
    {"AutoPaint Direction Rnd", kSourceDirectionRandom, &AutoPaintingSettings::randomRotation},
};

// A command acts on the behaviour; none can be made without memory.
template <typename F>
void with_behavior(F f) {
  if (AutoPainting* behavior = GetAutoPaintingBehavior()) f(*behavior);
}

}  // namespace

AutoPaintingSources::AutoPaintingSources()
    : enabled(db::kSourceAutopaintingEnabled, false, false),
      playing(db::kSourceAutopaintingPlaying, false, false),
      done(db::kSourceAutopaintingDone, false, false),
      style(db::kSourceCurrentAutopaintingStyle, 1, false),
      preset(db::kSourceCurrentAutopaintingPreset, L"", false) {}

AutoPaintingSources& auto_painting_sources() {
  auto& slot = SourcesSlot();
  if (!slot) slot = std::make_unique<AutoPaintingSources>();
  return *slot;
}

void reset_auto_painting_sources_for_tests() {
  SourcesSlot().reset();
}

void publish_slider_values(const AutoPaintingSettings& settings) {
  for (const SliderField& s : kSliders) notify_data_source(s.source, settings.*s.field, true);
}

void register_auto_painting_commands() {
  using menus::PaletteControlValue;
  menus::register_palette_control_case("AP Play Script",
                                       [](const PaletteControlValue&) { RunAutoPainting(); });
  menus::register_palette_control_case("AP Stop Script", [](const PaletteControlValue&) {
    with_behavior([](AutoPainting& b) {
      // The Stop button ends a run before its next stroke.
      if (b.playing) b.RequestStop();
      b.ResetPlayStopStates();
    });
  });
  menus::register_palette_control_case("AutoPaint Stroke", [](const PaletteControlValue& v) {
    with_behavior([&v](AutoPainting& b) { b.SelectStrokeShape(v.index); });
  });
  for (const SliderField& s : kSliders) {
    menus::register_palette_control_case(s.command, [s](const PaletteControlValue& v) {
      with_behavior([&](AutoPainting& b) {
        b.settings.*s.field = v.number;
        notify_data_source(s.source, v.number, true);
      });
    });
  }
  for (const FlagField& f : kFlagFields) {
    menus::register_palette_control_case(f.command, [f](const PaletteControlValue& v) {
      with_behavior([&](AutoPainting& b) {
        b.settings.*f.field = v.state;
        set_data_source_value(f.source, v.state ? 1 : 0, true);
      });
    });
  }
  menus::register_palette_control_case("AP Enable Smart Stroke", [](const PaletteControlValue& v) {
    with_behavior([&v](AutoPainting& b) { b.SetSmartStrokesEnabled(v.state); });
  });
  menus::register_palette_control_case(
      "AP Enable Smart Settings", [](const PaletteControlValue& v) {
        with_behavior([&v](AutoPainting& b) { b.SetSmartStrokeSettingsEnabled(v.state); });
      });
  // The stroke menu's item count enables the menu's Delete Stroke.
  menus::register_named_entry_point("auto_painting_stroke_count", [](const menus::EntryArguments&) {
    AutoPainting* b = GetAutoPaintingBehavior();
    return b != nullptr && b->strokeMenu != nullptr
               ? int32_t(bw::platform::CountMenuItems(b->strokeMenu))
               : int32_t(0);
  });
}

}  // namespace bw::autopaint

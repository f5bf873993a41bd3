// The auto-painting palette's controls: the named sources the interface
// binds to, the numbered sources of the older palette, and the commands
// those controls run (legacy ids 750-763), bound by name from the area's
// install function.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/autopaint/AutoPaintingSettings.h"
#include "app/databinding/DataSource.h"

namespace bw::autopaint {

namespace db = Quarn::Brushwerk::DataBinding;

// The named sources (made on first use; the wiring makes them at start-up).
struct AutoPaintingSources {
  db::DataSource<bool> enabled;
  db::DataSource<bool> playing;
  db::DataSource<bool> done;
  db::DataSource<int16_t> style;
  db::DataSource<std::wstring> preset;
  AutoPaintingSources();
};
AutoPaintingSources& auto_painting_sources();
void reset_auto_painting_sources_for_tests();

// Numbered sources.
inline constexpr int32_t kSourceCurrentPaper = 143;
inline constexpr int32_t kSourceSmartBlur = 398;
inline constexpr int32_t kSourcePlaying = 403;
inline constexpr int32_t kSourceStopping = 404;
inline constexpr int32_t kSourceRandomStrokesUpdate = 405;
inline constexpr int32_t kSourceStroke = 406;
inline constexpr int32_t kSourceStyle = 407;
inline constexpr int32_t kSourceRandomness = 408;
inline constexpr int32_t kSourcePressure = 409;
inline constexpr int32_t kSourceLength = 410;
inline constexpr int32_t kSourceDirection = 411;
inline constexpr int32_t kSourceSize = 412;
inline constexpr int32_t kSourcePressureRandom = 413;
inline constexpr int32_t kSourceLengthRandom = 414;
inline constexpr int32_t kSourceDirectionRandom = 415;
inline constexpr int32_t kSourceSmartStroke = 416;
inline constexpr int32_t kSourceSmartSettings = 417;
inline constexpr int32_t kSourceSpeed = 418;
inline constexpr int32_t kSourceStrokeFlyout = 419;
inline constexpr int32_t kSourceColour = 420;
inline constexpr int32_t kSourceEdgeEffect = 431;
inline constexpr int32_t kSourceOpenBrushesDrawer = 476;
inline constexpr int32_t kSourceCustomStrokes = 477;

// The random-stroke controls, off while smart strokes are on.
inline constexpr int32_t kRandomStrokeSources[] = {
    kSourceStrokeFlyout, kSourceStroke,         kSourceRandomness, kSourcePressure,
    kSourceLength,       kSourceDirection,      kSourceSize,       kSourcePressureRandom,
    kSourceLengthRandom, kSourceDirectionRandom};
// The controls that need a document.
inline constexpr int32_t kDocumentSources[] = {
    kSourceSmartStroke, kSourcePlaying,           kSourceStopping,
    kSourceStyle,       kSourceSmartBlur,         kSourceEdgeEffect,
    kSourceColour,      kSourceOpenBrushesDrawer, kSourceCustomStrokes};

// The slider sources 408-412 and 418 from the settings.
void publish_slider_values(const AutoPaintingSettings& settings);

// Binds the commands of the palette's controls and the stroke menu's item
// count entry point.
void register_auto_painting_commands();

}  // namespace bw::autopaint

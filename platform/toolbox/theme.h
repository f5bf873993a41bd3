// The headless toolbox's theme: the one table of metrics and theme fonts
// that the native peers and their tests read, so that no size is repeated
// elsewhere. The look is our own flat theme; every value here is ours.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"

namespace bw::platform {

enum ThemeMetric : uint32_t {
  kThemeMetricPushButtonHeight = 19,
  kThemeMetricCheckBoxWidth = 3,
  kThemeMetricCheckBoxHeight = 2,
  kThemeMetricRadioButtonWidth = 4,
  kThemeMetricEditTextHeight = 27,
  kThemeMetricPopupButtonHeight = 30,
  kThemeMetricSmallPopupButtonHeight = 31,
  kThemeMetricMiniPopupButtonHeight = 107,
  kThemeMetricHSliderHeight = 41,
  kThemeMetricHSliderTickHeight = 42,
  kThemeMetricFloatingTitleBarHeight = 62,
};

struct ThemeMetricValue {
  ThemeMetric metric;
  int32_t value;
};

inline constexpr ThemeMetricValue kThemeMetrics[] = {
    {kThemeMetricPushButtonHeight, 20},       {kThemeMetricCheckBoxWidth, 16},
    {kThemeMetricCheckBoxHeight, 16},         {kThemeMetricRadioButtonWidth, 16},
    {kThemeMetricEditTextHeight, 22},         {kThemeMetricPopupButtonHeight, 20},
    {kThemeMetricSmallPopupButtonHeight, 17}, {kThemeMetricMiniPopupButtonHeight, 15},
    {kThemeMetricHSliderHeight, 18},          {kThemeMetricHSliderTickHeight, 24},
    {kThemeMetricFloatingTitleBarHeight, 16},
};

// kParamErr (value left alone) for a metric the table does not hold.
inline OSStatus GetThemeMetric(ThemeMetric metric, int32_t* value) {
  if (value == nullptr) return kParamErr;
  for (const ThemeMetricValue& row : kThemeMetrics)
    if (row.metric == metric) {
      *value = row.value;
      return kNoErr;
    }
  return kParamErr;
}

// Theme brushes: the colours of the theme that the older home-made
// controls ask for by number (32 the dark face of a control's bevel, 34
// its light face), 16 bits a channel.
enum ThemeBrush : int16_t {
  kThemeBrushPrimaryHighlightColor = -3,
  kThemeBrushControlDark = 32,
  kThemeBrushControlLight = 34,
  // The face of the older palettes, behind their objects.
  kThemeBrushPaletteBackground = 40,
};

struct ThemeBrushValue {
  ThemeBrush brush;
  RGBColor16 colour;
};

inline constexpr ThemeBrushValue kThemeBrushes[] = {
    {kThemeBrushControlDark, {0x3C3C, 0x4141, 0x5A5A}},
    {kThemeBrushControlLight, {0xD4D4, 0xD8D8, 0xE8E8}},
    {kThemeBrushPrimaryHighlightColor, {0x3D3D, 0x8080, 0xDFDF}},
    {kThemeBrushPaletteBackground, {0xDCDC, 0xDCDC, 0xDCDC}},
};

// kParamErr (colour left alone) for a brush the table does not hold.
inline OSStatus GetThemeBrushColour(ThemeBrush brush, RGBColor16* colour) {
  if (colour == nullptr) return kParamErr;
  for (const ThemeBrushValue& row : kThemeBrushes)
    if (row.brush == brush) {
      *colour = row.colour;
      return kNoErr;
    }
  return kParamErr;
}

// The name of the theme's colour variant: ours has one.
inline constexpr const char* kThemeVariantName = "Flat Blue";

// The drawing state a window keeps between drawing calls: its surface's
// clip. Code that runs another window's drawing from inside its own (a
// control's change callback that redraws the view beside it) saves it
// first and puts it back after, since that drawing sets and clears the
// clip as it needs. The window must outlive the saved state.
struct ThemeDrawingStateRecord;
using ThemeDrawingState = ThemeDrawingStateRecord*;
// kParamErr for a null window or out.
OSStatus GetThemeDrawingState(Window* window, ThemeDrawingState* out);
// Puts the saved state back; with `dispose` the state goes too.
OSStatus SetThemeDrawingState(ThemeDrawingState state, bool dispose);
OSStatus DisposeThemeDrawingState(ThemeDrawingState state);

}  // namespace bw::platform

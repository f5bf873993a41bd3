// Choosing a style: a style record applied to the running behaviour and to
// the underpainting panel, the custom style (the user's own variation of a
// style) kept in step with the random-stroke controls, and the colour-scheme
// choice.
//
// Style numbers come from the palette, the 'SPAS' resource and the style
// files, so any of them may name no style (0 from the base style, a stale
// choice after a style file was removed, the custom style's item dropped
// from 1): such a number takes the fallback style, and a smart-stroke style
// number outside its table the built-in eight passes, never a read outside
// the tables.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/autopaint/AutoPaintingSettings.h"
#include "app/autopaint/AutoPaintingStyle.h"
#include "platform/toolbox/menus.h"

class canvas;

namespace bw::autopaint {

// The last item of the colour-scheme menu that chooses an underpainting
// style; later items choose colour schemes.
inline constexpr int16_t kLastUnderpaintingStyleItem = 14;

// Style n of the table, the fallback style for a number the table lacks.
AutoPaintingStyle style_or_fallback(int16_t n);
// Smart-stroke style n, the built-in style for a number the table lacks.
SmartStrokeStyle smart_stroke_style_or_builtin(int16_t n);
// The style the style pop-up names: the custom style while it is active.
AutoPaintingStyle chosen_style();
// A style's random-stroke fields (shape ... strokeCount) into settings
// (strokeIndex ... strokeCount).
void copy_style_random_fields(const AutoPaintingStyle& from, AutoPaintingSettings& to);

// Command "Auto Painting Style": the style "current-autopainting-style"
// names (the custom style when `useCustom`) becomes the behaviour's
// settings and the underpainting's smart blur, edge and colour scheme.
void ApplyAutoPaintingStyle(bool useCustom);
// The document was turned into a painting of its own picture: the style
// is applied again, the custom style while it is active.
void apply_style_to_source_image(canvas* document);
// A settings record from the current style (the built-in settings without
// style files). Plain defaults: InitDefaultAutoPaintingSettings.
void InitAutoPaintingSettings(AutoPaintingSettings& s);

// The custom style shown as the style menu's first item (copied from the
// chosen style when `copyCurrent`), and dropped again.
void ActivateCustomStyle(bool copyCurrent);
void DeactivateCustomStyle();
bool IsCustomStyleActive();

// Whether the behaviour's random-stroke fields (strokeIndex ... strokeCount)
// differ from the custom style's when it is active, else from the chosen
// style's.
bool RandomSettingsDiffer();
void CopyRandomSettingsToCustom();
void CopyCustomStyle(AutoPaintingStyle& out);
// The custom style's smart blur from the last one applied.
void StoreSmartBlurInCustom();

// Colour-scheme menu item `item` (1-based): items up to 14 choose
// underpainting style item - 1 with colour scheme 0, later ones colour
// scheme item - 14 with underpainting style 0.
void SelectColorScheme(int16_t item);

// The style menu: the custom item first while the custom style is active,
// then each style's name ("current-autopainting-style" n is item n). The
// smart-stroke style menu: each smart-stroke style's name. Names that are
// string references show their texts; menu-special characters show as they
// are. Both menus are inserted among the hierarchical menus.
void BuildStyleMenu(bw::platform::MenuRef menu);
void BuildSmartStrokeStyleMenu(bw::platform::MenuRef menu);
// The palette's style pop-up gives its menu here; from then on the style
// menu is rebuilt when the custom style comes and goes, and the random-
// strokes switch acts (the pop-up's value is "current-autopainting-style").
void BindStylePopup(bw::platform::MenuRef menu);
bool style_popup_bound();
// The style menu the palette's style pop-up shows (made on first use), and
// the smart-stroke style menu (id 214).
bw::platform::MenuRef style_menu();
bw::platform::MenuRef smart_stroke_style_menu();
inline constexpr int16_t kStyleMenuId = 209;
inline constexpr int16_t kSmartStrokeStyleMenuId = 214;

// The palette's colour-scheme pop-up gives its menu (by id) here; from then
// on a colour-scheme choice moves the menu's check mark and names the item
// from it.
void BindColorPopup(int16_t menuId);

// Command "AP Random Strokes": random strokes on or off. Turning them away
// from the chosen style's stroke mode makes the custom style active.
void SetCustomStrokeMode(bool on);
// The last value given to SetCustomStrokeMode.
bool custom_strokes_default();

// False while ApplyAutoPaintingStyle runs.
bool applying_style();

// Binds the commands "Auto Painting Style", "Auto Painting Color", "AP
// Random Strokes" and "Custom Strokes", and the menus of the palette's
// style, colour-scheme and stroke pop-ups.
void register_style_selection_commands();
void reset_style_selection_for_tests();

}  // namespace bw::autopaint

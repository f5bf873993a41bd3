// The Layers menu's layer-mask, thumbnail-size and wet-layer records.
//
// The five layer-mask commands run the document's own mask commands on the
// current layer. Create Layer Mask needs a layer that takes a mask and has
// none (condition 174 fails), Create from Transparency a pixel layer
// without one (175 fails); Enable, Apply and Delete need a mask (176
// fails). The Enable item reads "Disable Layer Mask" while the current
// layer's mask is on, and also for a layer without a mask (then the item
// is disabled), else "Enable Layer Mask".
//
// The eight thumbnail items choose the size of the layer list's or the
// mask list's thumbnails (0 none, 1 small, 2 medium, 3 large); each list
// has exactly one checked item. The check marks are refreshed also under
// the modal lock; the items are enabled as the default enabler leaves them.
// Choosing the size already chosen tells nobody; a change refreshes the
// list's data source (192 layers, 222 masks).
//
// The wet-layer items dry, diffuse and wet the digital-watercolour and
// watercolour paint through the wet-media commands.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/menus/CommandEnablers.h"

struct ThumbListSettings;

namespace Quarn::Brushwerk::Menus {

inline constexpr int16_t kSourceLayerThumbnails = 192;  // "Floater List"
inline constexpr int16_t kSourceMaskThumbnails = 222;   // "Mask List"

// The list settings' sizes: a size above 3 or the size already set
// changes nothing; otherwise the size is stored and the list's data source
// refreshed.
void set_layer_thumbnail_size(ThumbListSettings* settings, uint8_t size);
void set_mask_thumbnail_size(ThumbListSettings* settings, uint8_t size);

// The enabling rule of a record of this family; null for a key without
// one (the thumbnail items, Enable Layer Mask).
const EnableRule* layer_mask_menu_rule(std::string_view key);
void EnableLayerMaskToggle(CommandEnableRecord& record);
void register_layer_mask_commands();

}  // namespace Quarn::Brushwerk::Menus

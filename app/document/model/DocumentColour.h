// Converting a document's stored colours from its colour profile to another:
// the pixels of the canvas and of every pixel layer, and the two colours of
// every shape and text layer; and the paper colour as the display shows it.
//
// Every tile of a colour plane is converted through the tile store as a
// write, so the change survives eviction; constant tiles convert their one
// value.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/document/model/Picture.h"
#include "platform/os/colour_profiles.h"
#include "platform/os/signals.h"

// Converts the whole document to `target`; false, with nothing changed and
// the document not marked, when no transform can be made.
bool convert_picture_colours(canvas* c, const bw::platform::ColourProfile& target,
                             bw::platform::RenderingIntent intent, bool drop_floaters);
// One floater with the given transform.
void convert_floater_colours(cruiser* floater, const bw::platform::ColourTransform& t);
// Every tile of a colour plane, in place.
bool convert_plane_colours(TilePicture* plane, const bw::platform::ColourTransform& t);

// The first key (in key order) whose name is exactly `name`; empty when none.
std::u16string find_profile_key_by_name(const std::map<std::u16string, std::u16string>& profiles,
                                        const std::u16string& name);

// The paper colour around the picture as the display shows it: unchanged,
// until the colour-management core gives documents a display transform.
uint32_t paper_colour_for_display(const canvas* c);

// The document's source profile (its colour management's); null when it has
// none.
const bw::platform::ColourProfile* document_source_profile(canvas* c);

// Something of the document's colour management changed: the display
// transform is rebuilt, the layer thumbnails dropped and the
// colour-management button updated.
inline bw::signals::Signal<canvas*> colour_display_changed{"colour_display_changed"};

// A canvas's own clone source: a hidden source-image layer (flags 0x4000 |
// 0x40) holding a copy of a source image fitted and centred on the canvas,
// and the flattened copy of it (an opaque canvas-sized picture) that becomes
// the current clone source. Quick clone turns the canvas's own image into
// its source and clears the canvas to paper.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/document/model/Picture.h"
#include "platform/os/signals.h"

constexpr uint32_t kSourceImageFlags = kFloaterCloneSource | kFloaterHidden;

// The canvas's own clone source became the current clone source: the
// cloning tools' corner points go back to it.
inline bw::signals::Signal<> clone_source_changed{"clone_source_changed"};

// The first floater of the canvas (depth first) carrying 0x4000, or null.
cruiser* find_source_image_layer(canvas* document);
// Places the source as the canvas's source image layer, replacing any.
// False when nothing was placed.
bool place_source_image_layer(canvas* document, picture* source);
bool quick_clone_canvas(canvas* document);
// The name a quick clone gives: base + suffix + lower-cased extension,
// unchanged when it already holds the suffix.
std::string quick_clone_name(const std::string& name, const std::string& suffix);
void rebuild_flattened_copy(canvas* document);
void use_embedded_clone_source(canvas* document, bool on);
void discard_flattened_copy(canvas* document);
uint8_t flattened_copy_dirty(const canvas* document);

// A canvas's source image changed (placed, or its flattened copy made the
// clone source): the auto-painting that paints from it follows.
inline bw::signals::Signal<> clone_source_image_changed{"clone_source_image_changed"};

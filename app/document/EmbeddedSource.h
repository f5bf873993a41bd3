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

#include "app/document/Picture.h"

// What quick clone needs above the document model (dropping floaters and
// drying wet paint go through DocumentServices).
struct EmbeddedSourceServices {
  // Scales a layer by the factor (0 < s < 1) about its bounds (the image
  // effects' layer resizing).
  void (*resize_layer)(layer* l, float scale) = nullptr;
  // Removes a floater from the canvas with undo (selections).
  void (*remove_layer)(canvas* document, cruiser* floater) = nullptr;
  // Fills the whole canvas with its paper colour through the fill command.
  void (*fill_with_paper)(canvas* document) = nullptr;
  // The "Canvas" / "Painting Suffix" text.
  std::string (*painting_suffix)() = nullptr;
  // The application's base text that names its documents ("Clone" is
  // appended for the flattened copy). Null: no base text.
  std::string (*app_base_text)() = nullptr;
  // The window of the flattened copy: made invisible at the copy's size
  // (false when it cannot be), and closed without asking to save.
  bool (*open_copy_window)(canvas* copy) = nullptr;
  void (*close_copy_window)(canvas* copy) = nullptr;
  // Cloning: the clone corner points reset to the current source; the
  // underpainting told the source changed.
  void (*reset_clone_points)() = nullptr;
  void (*source_changed)() = nullptr;
  // The window's save format and menu after a rename.
  void (*name_changed)(canvas* document) = nullptr;
};
EmbeddedSourceServices& embedded_source_services();

constexpr uint32_t kSourceImageFlags = kFloaterCloneSource | kFloaterHidden;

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

// Turning a floater or a whole group into pixels of another picture:
// collapsing a group into one pixel layer, the flattened copy of a group,
// the render cache the display composites in place of a shape, text, group,
// plug-in, wet or reference layer, and the merged copy of several layers.
// All go through CompositeDepthLayers, which writes a floater's pixels (and
// for pixel layers its impasto depth) into a target picture row by row.
//
// Uses the raster globals record (kernel selection, then kernel calls) and
// the progress counters: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/services/Status.h"

// The steps of the operation under way: done, and total (-1: no progress
// display). A finished step adds 1 to done and, when total > 0 and the step
// reports progress, shows done / total.
struct CompositeProgress {
  int16_t done = 0;
  int16_t total = -1;
};
CompositeProgress& composite_progress();

// Composites the floater into the target's planes (canvas coordinates
// through both origins); groups are walked bottom up, shapes rendered, text
// rasterised. With apply_masks an enabled layer mask is applied first.
// The first member that could not be composited (alert 11 for a text short
// of memory) is the answer; the others are composited all the same.
Status CompositeDepthLayers(cruiser* floater, picture* target, bool apply_masks,
                            bool report_progress);

// Merges `count` source pixels into the destination in place. The source's
// effective opacity is its alpha (255 without use_source_alpha; its top byte
// as coverage, else 255 minus it) times `opacity` (0xFFFF full). With
// use_kernel the kernel of the last selection runs, except over a fully
// transparent destination with skip_kernel_over_transparent, where the
// source is copied with its effective opacity; without it the "over" rule on
// straight colours.
void merge_row_over(const uint32_t* source, uint32_t* destination, int32_t count,
                    bool use_source_alpha, bool source_alpha_is_coverage, uint16_t opacity,
                    bool use_kernel, bool skip_kernel_over_transparent);

// Prepares a new layer as a target for the source's bounds: bounds and
// origin, use-source-alpha, and a depth plane (method 1) when the current
// document has one.
void prepare_target_layer(layer* target, const cruiser* source);

// Steps CompositeDepthLayers will take for the group's members; also makes
// the group's bounds the union of its members'.
int16_t count_composite_steps(cruiser* group);
// The current document's group (the current floater when null) can be
// collapsed: no member at any depth is a watercolour layer.
bool can_collapse_group(cruiser* group);
// Replaces the group by one pixel layer in its place, as one undo step (the
// caller prepares the entry). The new layer; nothing to tell (cancelled())
// for a group that cannot be collapsed; alert 11 when memory is short or a
// member cannot be composited. Nothing changes on a failure, and the
// command that asked shows it.
Result<layer*> collapse_group_to_layer(cruiser* group, int16_t method, int16_t depth_method,
                                       bool keep, uint16_t opacity, bool full);
// A new, unlinked pixel layer holding the group flattened; alert 11 when
// short of memory.
Result<layer*> flatten_group_copy(cruiser* group);
// Rebuilds the floater's render cache (a pixel layer gets none: the floater
// itself is returned) and returns it.
picture* rebuild_layer_render_cache(cruiser* floater);
void release_layer_render_cache(cruiser* floater);
// A new layer holding the first layer with every other merged over it; null
// for an empty list or when the copy fails.
layer* merge_layers_copy(const std::vector<layer*>& layers);
// Asks before collapsing (unless the user said not to ask again this run).
bool confirm_collapse(cruiser* floater);
// Collapsing would turn something other than plain pixel layers into pixels.
bool group_needs_conversion(cruiser* floater);

// The counters, the collapse flag and the confirmation choice (tests).
void reset_flatten_for_tests();
bool collapse_in_progress();

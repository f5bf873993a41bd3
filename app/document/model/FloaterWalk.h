// Walks over a document's floater tree: recursive walks with a callback, the
// selection walk, the explicit-stack layer iterator (forward and backward,
// sixteen levels) and the lookups built on it, and unique layer names.
//
// A container is a group, or a pixel layer whose child list is not empty.
// Main thread only. The tree must not change during an iterator walk except
// by changes to the floater last returned that keep its siblings in place.
#pragma once

#include <cstdint>
#include <functional>

#include "app/document/model/Floater.h"

class canvas;

using FloaterVisitor = std::function<void(cruiser*)>;

// Pre-order over every floater below root, a container before its children.
// The next sibling is read before the callback runs, so the callback may
// unlink the floater it is given.
void for_each_layer_and_group(cruiser* root, const FloaterVisitor& callback);
// The same, but groups themselves are not passed (their children are); a
// pixel layer with children is passed, then its children.
void for_each_leaf_layer(cruiser* root, const FloaterVisitor& callback);

// The selection walk of root's children with an inherited flag: a closed
// group, a non-pixel floater and a pixel layer without children are leaves
// (passed when selected or inherited); an open group is only walked into; a
// selected pixel layer with children is passed and its children walked with
// the flag set.
void walk_selected_layers(cruiser* root, bool inherited, const FloaterVisitor& callback);
// The selection walk over the current picture, inherited flag clear.
void apply_to_selected_layers(const FloaterVisitor& callback);
void for_each_selected_layer(const FloaterVisitor& callback);

// --- The layer-tree iterator ---
constexpr int kLayerIterLevels = 16;

struct LayerIterator {
  int16_t level = 0;
  ListLinks* heads[kLayerIterLevels] = {};
  // At each level the next link to look at (the head itself at the end).
  ListLinks* positions[kLayerIterLevels] = {};
  // The container whose children each level walks (null at level 0).
  cruiser* owners[kLayerIterLevels] = {};
  uint8_t saved_closed[kLayerIterLevels] = {};
  uint8_t include_containers = 0;
  // Selection state that applies to the floater last returned.
  uint8_t effective_selected = 0;
  // Below a group whose expanded flag is clear.
  uint8_t inside_closed = 0;
  uint8_t forward = 1;
  // Set once a group at the deepest level ended the walk.
  uint8_t ended = 0;
};

void layer_iter_init(LayerIterator* it, ListLinks* head, bool include_containers, bool forward);
void layer_iter_setup(LayerIterator* it, ListLinks* head, bool include_containers, bool forward);
// The next floater, or null at the end.
cruiser* layer_iter_next(LayerIterator* it);
cruiser* layer_iter_next_backward(LayerIterator* it);
// Backward steps until a floater of kind 0, or null.
cruiser* next_pixel_layer_backward(LayerIterator* it);
// During a backward walk: the outermost enclosing group whose expanded flag
// is clear, or `fallback`.
cruiser* iter_outermost_closed_group(const LayerIterator* it, cruiser* fallback);
// The top-level floater that holds the floater `last` just returned.
cruiser* iter_top_level_item(const LayerIterator* it, cruiser* last);
// The top-level floater below root that contains floater (itself when top
// level); null when it is not in the tree.
cruiser* find_top_level_floater(cruiser* root, const cruiser* floater);
// Clears the selected flag of every floater below root.
void clear_selected_in_tree(cruiser* root);

// Gives `out` the template with every "%d" replaced by one more than the
// largest number found between the template's prefix and suffix in the
// names of the picture's floaters (1 without a picture or a match). A
// template without "%d" leaves `out` untouched when there is a picture.
// `name_template` is a length-prefixed string in the system encoding.
void make_unique_layer_name(cruiser* document, const unsigned char* name_template,
                            TVXStringUTF8& out);

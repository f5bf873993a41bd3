// Queries over a layer group's members, each true only for a group (kind 1).
// Members are the group's children; nested groups are searched, the children
// of pixel layers are not. An empty group satisfies the three has-only
// queries and none of the others.
#pragma once

#include "app/document/model/Floater.h"

bool group_has_only_shapes(const cruiser* group);
bool group_has_only_pixel_layers(const cruiser* group);
bool group_has_only_plugin_layers(const cruiser* group);
bool group_has_pixel_layer(const cruiser* group);
bool group_has_shape(const cruiser* group);
bool group_has_plugin_layer(const cruiser* group);
// Some member is locked (flag 0x40000).
bool group_has_flagged_layer(const cruiser* group);

inline bool group_has_plug_in(const cruiser* group) {
  return group_has_plugin_layer(group);
}
inline bool group_has_locked_member(const cruiser* group) {
  return group_has_flagged_layer(group);
}

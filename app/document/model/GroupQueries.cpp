#include "app/document/model/GroupQueries.h"

namespace {

bool is_group(const cruiser* f) {
  return f != nullptr && f->kind == kFloaterGroup;
}

template <typename Test>
bool all_members(const cruiser* group, int16_t kind, Test self) {
  if (!is_group(group)) return false;
  for (cruiser* m = first_child(group); m != nullptr;
       m = next_floater(m, child_list(const_cast<cruiser*>(group)))) {
    if (m->kind == kind) continue;
    if (is_group(m) && self(m)) continue;
    return false;
  }
  return true;
}

template <typename Test>
bool any_member(const cruiser* group, Test test) {
  if (!is_group(group)) return false;
  for (cruiser* m = first_child(group); m != nullptr;
       m = next_floater(m, child_list(const_cast<cruiser*>(group)))) {
    if (test(m)) return true;
    if (is_group(m) && any_member(m, test)) return true;
  }
  return false;
}

}  // namespace

bool group_has_only_shapes(const cruiser* group) {
  return all_members(group, kFloaterShape, group_has_only_shapes);
}

bool group_has_only_pixel_layers(const cruiser* group) {
  return all_members(group, kFloaterPixel, group_has_only_pixel_layers);
}

bool group_has_only_plugin_layers(const cruiser* group) {
  return all_members(group, kFloaterPlugin, group_has_only_plugin_layers);
}

bool group_has_pixel_layer(const cruiser* group) {
  return any_member(group, [](const cruiser* m) { return m->kind == kFloaterPixel; });
}

bool group_has_shape(const cruiser* group) {
  return any_member(group, [](const cruiser* m) { return m->kind == kFloaterShape; });
}

bool group_has_plugin_layer(const cruiser* group) {
  return any_member(group, [](const cruiser* m) { return m->kind == kFloaterPlugin; });
}

bool group_has_flagged_layer(const cruiser* group) {
  return any_member(group, [](const cruiser* m) { return (m->flags & kFloaterLocked) != 0; });
}

// Selection paths read from scripts, applied to one small document (a
// layer, an open group holding a shape with two members, a plug-in layer and
// a closed shape). The readers stay inside the text; a full path they accept
// selects what its own full path then names, and that path reads back to
// the same selection.
#include <string>
#include <string_view>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "fuzz/fuzz_support.h"

namespace {

shape* polygon(int16_t n) {
  auto* s = new shape();
  s->kind = kFloaterShape;
  resize_shape_points(s, n);
  s->point_count = n;
  ShapeOutlinePoint* p = shape_points(s);
  for (int16_t i = 0; i < n; ++i) {
    p[i].flags = 1 << 16;
    p[i].x = p[i].c1x = p[i].c2x = i << 16;
    p[i].y = p[i].c1y = p[i].c2y = (i * i) << 16;
  }
  rewrite_closing_copy(s);
  return s;
}

canvas* small_document() {
  auto* doc = new canvas();
  doc->is_document = 1;
  doc->width = doc->height = 32;
  append_child(doc, new layer());
  auto* group = new cruiser_group();
  group->kind = kFloaterGroup;
  group->expanded = 1;
  append_child(doc, group);
  shape* outer = polygon(4);
  list_insert_after(outer->compound_members.previous, &polygon(3)->link);
  list_insert_after(outer->compound_members.previous, &polygon(5)->link);
  append_child(group, outer);
  auto* plugin = new cruiser_plugin();
  plugin->kind = kFloaterPlugin;
  append_child(doc, plugin);
  append_child(doc, polygon(6));
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (register_shape_layer_kind(), true);
  (void)registered;
  // A block of its own, so that a read past the input is seen.
  const std::string text(reinterpret_cast<const char*>(data), size);
  canvas* doc = small_document();
  set_current_picture(doc);
  if (apply_full_selection_path(text)) {
    const std::string named = build_full_selection_path();
    bwfuzz::Check(!named.empty() && named.size() % 2 == 0, "a built path has an odd length");
    bwfuzz::Check(apply_full_selection_path(named), "a built full path does not read back");
    bwfuzz::Check(build_full_selection_path() == named, "a full path reads back to another");
  }
  (void)apply_item_selection_path(text, true);
  shape* target = nullptr;
  int16_t a = 0, b = 0;
  if (resolve_point_reference(text, &target, &a, &b))
    bwfuzz::Check(!build_point_reference(target, a, b).empty(),
                  "a resolved shape has no reference");
  bool list_head = false;
  (void)resolve_layer_reference(text, &list_head);
  set_current_picture(nullptr);
  release_picture(doc);
  return 0;
}

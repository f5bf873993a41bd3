#include <new>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeFromOutline.h"
#include "app/text/TextAttributes.h"

namespace text_shape_conversion_detail {

constexpr int16_t kShadowNameTable = 1;
constexpr int16_t kShadowNameEntry = 259;

// Shapes linked at the end of a group, each named by its character.
class GroupShapeTarget : public TextShapeTarget {
 public:
  explicit GroupShapeTarget(cruiser_group* group) : group_(group) {}
  bool AddContour(const DTShape* contour, const DTPlacementMap* map, uint16_t code) override {
    shape* s = shape_to_vector_shape(contour, map);
    if (s == nullptr) return false;
    s->name = TVXStringUTF8();
    s->name.AppendUniChar(char16_t(code));
    append_child(group_, s);
    return true;
  }

 private:
  cruiser_group* group_;
};

}  // namespace text_shape_conversion_detail

bool TextAttributes::ConvertToShapes(canvas* target_picture, cruiser_group* group) {
  using namespace text_shape_conversion_detail;
  if (placement == nullptr || group == nullptr) return false;
  const bool has_glyphs = !placement->IsEmpty();
  const bool text_wanted = opacity != 0.0f && has_glyphs;
  const bool shadow_wanted = shadowState != 0 && shadowOpacity != 0.0f && has_glyphs;
  if (!text_wanted && !shadow_wanted) return false;
  if (!text_wanted || !shadow_wanted) {
    GroupShapeTarget target(group);
    if (shadow_wanted) {
      placement->ConvertShadowToShapes(&target);
    } else {
      placement->ConvertToShapes(&target);
    }
    return true;
  }
  cruiser_group* text_group = new_layer_group();
  cruiser_group* shadow_group = text_group != nullptr ? new_layer_group() : nullptr;
  if (shadow_group == nullptr) {
    release_cruiser(text_group);
    return false;
  }
  text_group->name = group->name;
  shadow_group->name = localized_string_or(kShadowNameTable, kShadowNameEntry, "Shadow");
  // Each goes to the head of the list (the bottom of the stack), so the one
  // inserted last ends below the other. Stacked as the rasterised layers
  // are: a drop shadow below its text, an inner shadow over it.
  cruiser_group* order[2] = {shadowState == 2 ? shadow_group : text_group,
                             shadowState == 2 ? text_group : shadow_group};
  for (cruiser_group* g : order) {
    insert_child_after(group, nullptr, g);
    new_undo_change_record(g, nullptr, target_picture);
  }
  GroupShapeTarget text_target(text_group);
  GroupShapeTarget shadow_target(shadow_group);
  placement->ConvertToShapes(&text_target);
  placement->ConvertShadowToShapes(&shadow_target);
  return true;
}

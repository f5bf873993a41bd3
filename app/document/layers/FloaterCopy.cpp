#include "app/document/layers/FloaterCopy.h"

#include <iterator>
#include <new>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"

TilePictureRef* optional_plane(picture* p, int index) {
  // The planes beyond the colour plane, in the order they are copied.
  static constexpr TilePictureRef picture::*kPlanes[] = {
      &picture::wet_plane, &picture::wet_paint_plane, &picture::wet_paint_plane_2,
      &picture::depth_plane};
  if (index < 0 || index >= int(std::size(kPlanes))) return nullptr;
  return &(p->*kPlanes[index]);
}

namespace {

// The rectangle a child is copied into: its bounds moved as the parent's
// top-left moves to the rectangle's.
QDRect child_rect(const cruiser* parent, const cruiser* child, const QDRect& rect) {
  return qd_rect_offset(child->bounds, rect.left - parent->bounds.left,
                        rect.top - parent->bounds.top);
}

// Copies the children of `source` into `copy` in list order; false (the
// copies made so far stay in `copy`) when one fails.
bool copy_children(cruiser* source, cruiser_group* copy, const QDRect* rect) {
  ListLinks* head = child_list(source);
  if (head == nullptr) return true;
  for (cruiser* c = first_child(source); c != nullptr; c = next_floater(c, head)) {
    QDRect shifted;
    if (rect != nullptr) shifted = child_rect(source, c, *rect);
    cruiser* child = copy_layer(c, rect != nullptr ? &shifted : nullptr);
    if (child == nullptr) return false;
    append_child(copy, child);
  }
  return true;
}

// The row copy of every plane with progress: true when done, false when
// cancelled.
class PlaneCopier {
 public:
  PlaneCopier(picture* source, picture* copy) : source_(source), copy_(copy) {}

  bool run(int32_t width, int32_t height, std::vector<uint32_t>& row) {
    int32_t planes = 1;
    for (int i = 0; i < kOptionalPlanes; ++i)
      if (optional_plane(source_, i)->IsValid()) ++planes;
    total_ = planes * height;
    TVXStringUTF8 caption;
    if (!localized_string(230, 1, &caption)) caption = TVXStringUTF8("Copying layer");
    begin_progress(caption);
    bool ok = copy_plane(source_->colour_plane, copy_->colour_plane, width, height, row);
    for (int i = 0; ok && i < kOptionalPlanes; ++i) {
      TilePictureRef* from = optional_plane(source_, i);
      if (!from->IsValid()) continue;
      TilePictureRef* to = optional_plane(copy_, i);
      if (!to->IsValid() &&
          (!to->CreateLike(copy_, copy_->width, copy_->height, *from) || !to->IsValid())) {
        ok = false;
        break;
      }
      ok = copy_plane(*from, *to, width, height, row);
    }
    end_progress();
    return ok;
  }

 private:
  bool copy_plane(TilePictureRef& from, TilePictureRef& to, int32_t width, int32_t height,
                  std::vector<uint32_t>& row) {
    for (int32_t i = 0; i < height; ++i) {
      ReadPictureRow(from.GetPicture(), source_->content_v + i, source_->content_h, width,
                     row.data());
      WritePictureRow(to.GetPicture(), copy_->content_v + i, copy_->content_h, width, row.data());
      ++done_;
      if (update_progress(static_cast<float>(done_) / static_cast<float>(total_))) return false;
    }
    return true;
  }

  picture* source_;
  picture* copy_;
  int32_t total_ = 0;
  int32_t done_ = 0;
};

void copy_friskets_and_annotations(layer* copy, layer* source, int16_t dh, int16_t dv) {
  if (copy_frisket_list(copy, source) && (dh != 0 || dv != 0))
    translate_selected_friskets(copy, int32_t(dh) * 65536, int32_t(dv) * 65536);
  // The copy starts without annotations, so only its own are moved.
  if (copy_annotations(copy, source) && (dh != 0 || dv != 0)) offset_annotations(copy, dh, dv);
}

enum class Build { kNew, kInto, kToCurrent };

// Builds the pixel-kind copy of `source`; `into` is the caller's object for
// kInto. Null on failure, with everything made released.
layer* copy_pixel_layer(layer* source, const QDRect* rect, layer* into, Build how) {
  canvas* document = get_current_picture();
  if (document == nullptr) rect = nullptr;
  const TilePicture* source_colour = source->colour_plane.GetPicture();
  if (!source->colour_plane.IsValid()) return nullptr;
  const uint32_t fill = GetPictureFillValue(source_colour);

  source->content_h = static_cast<int16_t>(source->bounds.left - source->origin_h);
  source->content_v = static_cast<int16_t>(source->bounds.top - source->origin_v);
  const int32_t width = source->bounds.right - source->bounds.left;
  const int32_t height = source->bounds.bottom - source->bounds.top;
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<uint32_t> row;
  try {
    row.resize(static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }

  // Where the copy goes: the source's place, or the rectangle's top-left.
  QDRect place = source->bounds;
  if (rect != nullptr)
    place = qd_rect_offset(source->bounds, rect->left - source->bounds.left,
                           rect->top - source->bounds.top);

  layer* copy = nullptr;
  if (how == Build::kToCurrent) {
    copy = new_layer_for_rect(document, source->bounds, fill);
  } else if (source->kind == kFloaterLiquidInk) {
    if (document_wet_media_services().new_liquid_ink_layer)
      copy = document_wet_media_services().new_liquid_ink_layer(
          document, rect != nullptr ? &place : &source->bounds);
  } else if (source->kind == kFloaterWaterColour && how == Build::kNew) {
    if (document_wet_media_services().new_watercolor_layer)
      copy = document_wet_media_services().new_watercolor_layer(
          document, rect != nullptr ? &place : &source->bounds);
  } else if (how == Build::kInto) {
    copy = init_layer(into, height, width, fill);
  } else if (rect != nullptr) {
    copy = new_layer_for_rect(document, place, fill);
  } else {
    copy = new_layer(height, width, fill);
  }
  if (copy == nullptr) return nullptr;
  auto release_copy = [&] {
    if (copy != into) release_cruiser(copy);
  };
  copy->kind = source->kind;
  copy->bounds = place;
  copy->origin_h = static_cast<int16_t>(place.left - copy->content_h);
  copy->origin_v = static_cast<int16_t>(place.top - copy->content_v);
  // Plane-coordinate things move by the difference of the offsets (and by
  // nothing more: they travel with the planes).
  const int16_t dh = static_cast<int16_t>(copy->content_h - source->content_h);
  const int16_t dv = static_cast<int16_t>(copy->content_v - source->content_v);

  PlaneCopier copier(source, copy);
  if (!copier.run(width, height, row)) {
    release_copy();
    return nullptr;
  }

  copy->masking_options[0] = source->masking_options[0];
  copy->masking_options[1] = source->masking_options[1];
  if (how == Build::kToCurrent) {
    set_floater_mask_flags(copy, 0, 0);
    copy->layer_opacity = 0;
    copy->composite_method = 8;
    copy->depth_method = 0;
  } else {
    set_floater_mask_flags(copy, floater_mask_enabled(source), floater_mask_shown(source));
    copy->layer_opacity = source->layer_opacity;
    copy->composite_method = source->composite_method;
    copy->depth_method = source->depth_method;
  }
  copy_friskets_and_annotations(copy, source, dh, dv);

  if (how != Build::kToCurrent && source->reference_kind == 1 &&
      source->reference_picture != nullptr) {
    copy->reference = source->reference;
    copy->reference_kind = 1;
    copy->transform = source->transform;
    copy->reference_picture = source->reference_picture;
    retain_picture(source->reference_picture);
    copy->reference_built = source->reference_built;
    copy->interpolation = source->interpolation;
    copy->retain_mask = source->retain_mask;
  }

  if (how != Build::kToCurrent && !copy_children(source, copy, rect)) {
    release_copy();
    return nullptr;
  }
  if (source->note.Length() != 0) copy->note = source->note;

  if (source->kind == kFloaterLiquidInk || source->kind == kFloaterWaterColour) {
    wet_layer_kind(source->kind).copy_settings(copy, source);
    if (source->kind == kFloaterWaterColour) {
      copy->kind = kFloaterWaterColour;
      copy->composite_method = 1;
    }
  }
  return copy;
}

// What every successful copy gets: bounds, name and the layer mask.
void finish_copy(cruiser* copy, cruiser* source, const QDRect* rect) {
  if (rect == nullptr || get_current_picture() == nullptr) copy->bounds = source->bounds;
  copy->name = source->name;
  canvas* document = get_current_picture();
  const QDRect clip = document != nullptr ? document->bounds : source->bounds;
  copy_layer_mask_to(source, copy, clip);
}

}  // namespace

cruiser* copy_layer(cruiser* floater, const QDRect* rect) {
  if (floater == nullptr) return nullptr;
  cruiser* copy = nullptr;
  switch (floater->kind) {
    case kFloaterGroup: {
      update_group_bounds(floater);
      cruiser_group* group = new_layer_group();
      if (group == nullptr) return nullptr;
      if (!copy_children(floater, group, get_current_picture() != nullptr ? rect : nullptr)) {
        release_cruiser(group);
        return nullptr;
      }
      if (floater->note.Length() != 0) group->note = floater->note;
      group->expanded = floater->expanded;
      copy = group;
      break;
    }
    case kFloaterShape:
    case kFloaterText:
    case kFloaterPlugin:
      copy = floater_kind(floater->kind).copy(floater);
      break;
    default: {
      auto* l = dynamic_cast<layer*>(floater);
      if (l == nullptr || !is_pixel_kind(floater)) return nullptr;
      copy = copy_pixel_layer(l, rect, nullptr, Build::kNew);
      break;
    }
  }
  if (copy == nullptr) return nullptr;
  finish_copy(copy, floater, floater->kind == kFloaterGroup ? nullptr : rect);
  if (floater->kind == kFloaterGroup && rect != nullptr && get_current_picture() != nullptr)
    update_group_bounds(copy);
  return copy;
}

cruiser* copy_layer_into(layer* destination, cruiser* floater, const QDRect* rect) {
  if (floater == nullptr || destination == nullptr || rect != nullptr) return nullptr;
  if (floater->kind != kFloaterPixel && floater->kind != kFloaterWaterColour) return nullptr;
  auto* l = dynamic_cast<layer*>(floater);
  if (l == nullptr) return nullptr;
  layer* copy = copy_pixel_layer(l, nullptr, destination, Build::kInto);
  if (copy == nullptr) return nullptr;
  finish_copy(copy, floater, nullptr);
  return copy;
}

layer* copy_layer_to_current_picture(cruiser* floater) {
  if (floater == nullptr || !is_pixel_kind(floater)) return nullptr;
  auto* l = dynamic_cast<layer*>(floater);
  if (l == nullptr) return nullptr;
  layer* copy = copy_pixel_layer(l, nullptr, nullptr, Build::kToCurrent);
  if (copy == nullptr) return nullptr;
  copy->note = floater->note;
  finish_copy(copy, floater, nullptr);
  return copy;
}

// A picture as the brush engine paints it: the engine's paint target over
// the picture's own planes and fields.
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"

TilePictureRef* picture::paint_plane(TargetPlane which) const {
  // The planes are the picture's pixels: the engine paints them whether or
  // not it holds the picture as const.
  auto* self = const_cast<picture*>(this);
  switch (which) {
    case TargetPlane::colour:
      return &self->colour_plane;
    case TargetPlane::wet:
      return &self->wet_plane;
    case TargetPlane::depth:
      return &self->depth_plane;
    case TargetPlane::wet_paint:
      return &self->wet_paint_plane;
    case TargetPlane::marker_paint:
      return &self->wet_paint_plane_2;
  }
  return nullptr;
}

TargetFacts picture::target_facts() const {
  TargetFacts facts;
  if (kind == kFloaterWaterColour)
    facts.kind = TargetKind::watercolour_layer;
  else if (kind == kFloaterLiquidInk)
    facts.kind = TargetKind::liquid_ink_layer;
  facts.is_document = is_document;
  facts.width = width;
  facts.height = height;
  facts.origin_h = origin_h;
  facts.origin_v = origin_v;
  facts.wrap_on = wrap_on;
  facts.wrap_mode = wrap_mode;
  facts.wrap_shift = wrap_shift;
  return facts;
}

TargetFacts canvas::target_facts() const {
  TargetFacts facts = picture::target_facts();
  facts.kind = TargetKind::canvas;
  facts.paper_colour = paper_colour;
  facts.rotation = rotation;
  facts.undo_disabled = undo_disabled;
  return facts;
}

TargetSelection picture::target_selection(const void* channel_entry) const {
  TargetSelection selection;
  selection.draw_mode = selection_draw_mode;
  selection.mask_inverted = mask_inverted;
  selection.channel_kind = channel_entry_kind(channel_entry);
  selection.channel_plane = channel_entry_plane(channel_entry);
  return selection;
}

TargetSelection canvas::target_selection(const void* channel_entry) const {
  // Unnamed, a canvas's channel is its current entry.
  const void* entry = channel_entry;
  if (entry == nullptr) entry = selected_channel_entry(const_cast<canvas*>(this));
  TargetSelection selection = picture::target_selection(entry);
  switch (selection_paint_side(this)) {
    case SelectionPaintSide::anywhere:
      selection.side = TargetPaintSide::anywhere;
      break;
    case SelectionPaintSide::outside:
      selection.side = TargetPaintSide::outside;
      break;
    case SelectionPaintSide::inside:
      selection.side = TargetPaintSide::inside;
      break;
  }
  return selection;
}

TargetWetState picture::target_wet_state() const {
  TargetWetState wet;
  wet.paint_record = &const_cast<picture*>(this)->wet_paint_state;
  return wet;
}

TargetWetState water_color_layer::target_wet_state() const {
  TargetWetState wet = picture::target_wet_state();
  auto* self = const_cast<water_color_layer*>(this);
  wet.dry = &self->dry;
  wet.wet_rect = &self->wet_rect;
  return wet;
}

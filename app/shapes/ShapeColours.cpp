#include "app/shapes/ShapeColours.h"

#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/undo/UndoEntry.h"
#include "app/menus/PaletteProcedures.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeEditScripts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace shape_colours {
namespace {

namespace bp = bw::platform;

struct ColourTicks {
  uint32_t fill = 0;
  uint32_t stroke = 0;
};

ColourTicks& ticks() {
  static ColourTicks t;
  return t;
}

// True when this call is the second of a double click; the call is
// remembered either way.
bool double_click(uint32_t& previous) {
  const uint32_t now = bp::TickCount();
  // Unsigned, so that a tick count that wrapped still measures forwards.
  const bool twice = now - previous < bp::GetDblTime();
  previous = now;
  return twice;
}

struct ColourChange {
  int16_t undo_id;
  uint32_t shape::*colour;
  uint32_t shown_by;  // the flag without which the colour is not drawn
  uint32_t (*default_colour)();
  void (*record)();
};

constexpr ColourChange kFill{kRecordShapeFillColor, &shape::fill_colour, kFloaterShapeFilled,
                             &default_fill_colour, &record_shape_fill_color};
constexpr ColourChange kStroke{kRecordShapeStrokeColor, &shape::stroke_colour, kFloaterShapeStroked,
                               &default_stroke_colour, &record_shape_stroke_color};

void set_selected_to_default(const ColourChange& change) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  // The attributes' own undo kind: a prepared entry would not give the
  // saved colours back.
  if (!push_layer_undo_entry(document, kUndoShapeAttributes, change.undo_id)) return;
  const uint32_t colour = change.default_colour();
  for_each_selected_layer([&](cruiser* layer) {
    const auto set = [&](shape* s) {
      save_shape_attributes(s);
      s->*change.colour = colour;
      if ((s->flags & change.shown_by) != 0) invalidate_shape_layer(s);
    };
    if (layer->kind == kFloaterGroup) {
      for_each_leaf_layer(layer, [&](cruiser* leaf) {
        if (is_shape_layer(leaf)) set(static_cast<shape*>(leaf));
      });
    } else if (is_shape_layer(layer)) {
      set(static_cast<shape*>(layer));
    }
  });
  change.record();
}

bool fill_click(palette_obj*, const bp::EventRecord&) {
  return apply_default_fill_to_shapes() != 0;
}

bool stroke_click(palette_obj*, const bp::EventRecord&) {
  return apply_default_stroke_to_shapes() != 0;
}

}  // namespace
}  // namespace shape_colours

int32_t apply_default_fill_to_shapes() {
  if (shape_colours::double_click(shape_colours::ticks().fill))
    set_selected_shapes_fill_to_default();
  return 1;
}

int32_t apply_default_stroke_to_shapes() {
  if (shape_colours::double_click(shape_colours::ticks().stroke))
    set_selected_shapes_stroke_to_default();
  return 1;
}

void set_selected_shapes_fill_to_default() {
  shape_colours::set_selected_to_default(shape_colours::kFill);
}

void set_selected_shapes_stroke_to_default() {
  shape_colours::set_selected_to_default(shape_colours::kStroke);
}

void register_shape_colour_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::rect_program_click_table().bind("Set Shape Fill Color", &shape_colours::fill_click);
  menus::rect_program_click_table().bind("Set Shape Stroke Color", &shape_colours::stroke_click);
}

void reset_shape_colours_for_tests() {
  shape_colours::ticks() = {};
}

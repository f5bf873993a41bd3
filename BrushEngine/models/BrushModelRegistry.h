// The brush models the engine paints with, by the brush types they serve.
//
// A brush type is a value of the variant's "dab-type" above the classic ones
// (which paint through the classic dab path and no model), named by
// DabTypes.h, whose families say which forms each model paints. A model also
// numbers each of its types with a type code: the brush table's entry for
// it, which the model's object for that type is made with and reads back
// through CBrush::type_code() (the spatter model tells its disc, pixel,
// streak and liquid-ink droplets apart by it). No two models serve the same
// dab-type or type code.
//
// Each model registers once, with one factory and the types it serves, from
// the engine's install function (register_engine_brush_models in
// BrushEngine/brushengine_wiring.h), before InitBrushEngine builds the brush table from
// the registry. A dab-type no model serves selects no brush object.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "BrushEngine/host/DabTypes.h"

class CBrush;
struct engine_context;

// (type code, context) -> the new object, or null when it cannot be made.
using brush_factory_t = CBrush* (*)(int8_t type_code, engine_context* context);

// One brush type of a model: the variant's dab-type and the model's type
// code for it.
struct BrushType {
  int16_t dab_type;
  int8_t type_code;
};

struct BrushModel {
  const char* name;
  brush_factory_t factory;
  std::span<const BrushType> types;  // static storage: the registry keeps the span
};

// Adds a model; a model of the same name registered again replaces its
// earlier registration. False, with nothing changed, for a model without a
// name, factory or types, with a classic dab-type or a negative type
// code, or with a dab-type or type code another model (or the model itself)
// serves already.
bool register_brush_model(const BrushModel& model);

// The registered models, in registration order.
std::span<const BrushModel> brush_models();
// The model serving a dab-type, or a type code; null for one no model serves.
const BrushModel* brush_model_for_dab_type(int32_t dab_type);
const BrushModel* brush_model_for_type_code(int32_t type_code);
// One more than the highest type code served: the brush table's size.
int32_t brush_type_code_count();
// The type code (brush table entry) of a dab-type, or -1 for a dab-type no
// model serves.
int brush_table_index_for_dab_type(int32_t dab_type);

void reset_brush_models_for_tests();

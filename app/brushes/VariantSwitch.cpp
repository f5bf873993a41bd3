#include "app/brushes/VariantSwitch.h"

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"

brush_variant_switch::brush_variant_switch() : saved_(std::make_unique<brush_variant>()) {}

brush_variant_switch::brush_variant_switch(const std::string& category, const std::string& variant,
                                           float size)
    : brush_variant_switch() {
  switch_to_variant(category, variant, size);
}

brush_variant_switch::~brush_variant_switch() = default;

void brush_variant_switch::remember_current_variant() {
  copy_brush_variant(saved_.get(), &current_brush_variant());
  category_ = current_brush_category_name();
  variant_ = current_variant_name();
  library_ = current_library_folder_name();
}

bool brush_variant_switch::switch_to_variant(const std::string& category,
                                             const std::string& variant, float size) {
  if (!switched_) remember_current_variant();
  switched_ = true;
  (void)select_category_by_name(category);
  const bool found = select_variant_by_name(category, variant).ok();
  if (size > 0.0f) current_brush_variant().radius = size;
  load_engine_params_from_variant();
  activate_current_variant(true);
  return found;
}

void brush_variant_switch::restore_variant() {
  if (!switched_) return;
  switched_ = false;
  (void)set_current_brush(library_, category_, variant_);
  copy_brush_variant(&current_brush_variant(), saved_.get());
  load_engine_params_from_variant();
  activate_current_variant(true);
}

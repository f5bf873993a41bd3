#include "BrushEngine/models/BrushModelRegistry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<BrushModel>& RegistryModels() {
  static std::vector<BrushModel> models;
  return models;
}

bool RegistrySameName(const BrushModel& a, const BrushModel& b) {
  return std::strcmp(a.name, b.name) == 0;
}

bool RegistryServes(const BrushModel& m, int32_t dab_type, int32_t type_code) {
  return std::any_of(m.types.begin(), m.types.end(), [&](const BrushType& t) {
    return t.dab_type == dab_type || t.type_code == type_code;
  });
}

}  // namespace

bool register_brush_model(const BrushModel& model) {
  if (model.name == nullptr || model.factory == nullptr || model.types.empty()) return false;
  std::vector<BrushModel>& models = RegistryModels();
  for (size_t i = 0; i < model.types.size(); ++i) {
    const BrushType& t = model.types[i];
    if (is_classic_dab_type(t.dab_type) || t.type_code < 0) return false;
    for (size_t j = 0; j < i; ++j)
      if (model.types[j].dab_type == t.dab_type || model.types[j].type_code == t.type_code)
        return false;
    for (const BrushModel& other : models)
      if (!RegistrySameName(other, model) && RegistryServes(other, t.dab_type, t.type_code))
        return false;
  }
  const auto same = std::find_if(models.begin(), models.end(),
                                 [&](const BrushModel& m) { return RegistrySameName(m, model); });
  if (same != models.end())
    *same = model;
  else
    models.push_back(model);
  return true;
}

std::span<const BrushModel> brush_models() {
  return RegistryModels();
}

const BrushModel* brush_model_for_dab_type(int32_t dab_type) {
  for (const BrushModel& m : RegistryModels())
    for (const BrushType& t : m.types)
      if (t.dab_type == dab_type) return &m;
  return nullptr;
}

const BrushModel* brush_model_for_type_code(int32_t type_code) {
  for (const BrushModel& m : RegistryModels())
    for (const BrushType& t : m.types)
      if (t.type_code == type_code) return &m;
  return nullptr;
}

int32_t brush_type_code_count() {
  int32_t count = 0;
  for (const BrushModel& m : RegistryModels())
    for (const BrushType& t : m.types) count = std::max<int32_t>(count, t.type_code + 1);
  return count;
}

int brush_table_index_for_dab_type(int32_t dab_type) {
  for (const BrushModel& m : RegistryModels())
    for (const BrushType& t : m.types)
      if (t.dab_type == dab_type) return t.type_code;
  return -1;
}

void reset_brush_models_for_tests() {
  std::vector<BrushModel>().swap(RegistryModels());
}

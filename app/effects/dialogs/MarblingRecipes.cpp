#include "app/effects/dialogs/MarblingRecipes.h"

#include <algorithm>
#include <utility>

#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "platform/os/endian.h"

namespace bw::effectsdialogs {
namespace marbling_recipes_detail {

namespace bp = bw::platform;

MarblingRecipe g_recipe;

CReverseLookup& name_lookup() {
  static CReverseLookup lookup;
  return lookup;
}

TVXResource* find_named(const std::string& name, bool load) {
  return find_stored_named_resource(stroke_settings_map(), kMarblingRecipeType, name, load);
}

}  // namespace marbling_recipes_detail

namespace mrd = marbling_recipes_detail;
namespace bp = bw::platform;

MarblingRecipe& marbling_recipe() {
  return mrd::g_recipe;
}

std::vector<uint8_t> encode_marbling_recipe(const MarblingRecipe& recipe) {
  const size_t n = std::min(recipe.steps.size(), size_t(INT16_MAX));
  std::vector<uint8_t> out(kMarblingRecipeHeadBytes + kMarblingRecipeStepBytes * n, 0);
  bp::StoreLE16(out.data(), uint16_t(n));
  bp::StoreLE16(out.data() + 2, uint16_t(recipe.quality));
  for (size_t k = 0; k < n; ++k) {
    const MarblingStep& s = recipe.steps[k];
    uint8_t* p = out.data() + kMarblingRecipeHeadBytes + kMarblingRecipeStepBytes * k;
    p[8] = s.horizontal ? 1 : 0;
    const float f[6] = {s.waviness, s.wavelength, s.phase, s.spacing, s.pull, s.offset};
    for (size_t i = 0; i < 6; ++i) bp::StoreLEFloat(p + 10 + 4 * i, f[i]);
  }
  return out;
}

bool decode_marbling_recipe(const uint8_t* bytes, size_t size, MarblingRecipe* out) {
  if (bytes == nullptr || size < kMarblingRecipeHeadBytes) return false;
  const auto n = int16_t(bp::LoadLE16(bytes));
  MarblingRecipe r;
  r.quality = std::clamp<int16_t>(int16_t(bp::LoadLE16(bytes + 2)), 1, 4);
  for (int16_t k = 0; k < n; ++k) {
    const size_t at = kMarblingRecipeHeadBytes + kMarblingRecipeStepBytes * size_t(k);
    if (at + kMarblingRecipeStepBytes > size) break;
    const uint8_t* p = bytes + at;
    MarblingStep s;
    s.horizontal = p[8] != 0;
    float* f[6] = {&s.waviness, &s.wavelength, &s.phase, &s.spacing, &s.pull, &s.offset};
    for (size_t i = 0; i < 6; ++i) *f[i] = bp::LoadLEFloat(p + 10 + 4 * i);
    r.steps.push_back(s);
  }
  *out = std::move(r);
  return true;
}

std::vector<MarblingRecipeName> marbling_recipe_names() {
  std::vector<MarblingRecipeName> names;
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr) return names;
  const int32_t n = map->CountOf(kMarblingRecipeType);
  for (int32_t i = 1; i <= n; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kMarblingRecipeType, i, &r, false) != kVXNoErr || r == nullptr) continue;
    MarblingRecipeName name;
    name.stored = std::string(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
    CStringSubstitution* subst = GetStringSubstitution();
    if (subst == nullptr || !subst->ResolveAndRemember(name.stored, name.shown, mrd::name_lookup()))
      name.shown = name.stored;
    names.push_back(std::move(name));
  }
  std::sort(
      names.begin(), names.end(),
      [](const MarblingRecipeName& a, const MarblingRecipeName& b) { return a.stored < b.stored; });
  return names;
}

std::string marbling_recipe_stored_name(const std::string& shown) {
  return mrd::name_lookup().Lookup(shown);
}

bool read_marbling_recipe(const std::string& stored, MarblingRecipe* out) {
  TVXResource* r = mrd::find_named(stored, true);
  if (r == nullptr) return false;
  const bool read = decode_marbling_recipe(static_cast<const uint8_t*>(r->Data()), r->Size(), out);
  r->Release();
  return read;
}

bool marbling_recipe_exists(const std::string& stored) {
  TVXResource* r = mrd::find_named(stored, false);
  if (r != nullptr) r->Release();
  return r != nullptr;
}

bool store_marbling_recipe(const std::string& stored, const MarblingRecipe& recipe) {
  if (stored.empty()) return false;
  return put_stored_named_resource(stroke_settings_map(), kMarblingRecipeType, stored,
                                   encode_marbling_recipe(recipe));
}

bool remove_marbling_recipe(const std::string& stored) {
  TVXResourceMap* map = stroke_settings_map();
  TVXResource* r = mrd::find_named(stored, false);
  if (map == nullptr || r == nullptr) {
    if (r != nullptr) r->Release();
    return false;
  }
  const bool removed = map->Remove(r) == kVXNoErr && map->Update() == kVXNoErr;
  r->Release();
  return removed;
}

void reset_marbling_recipes_for_tests() {
  mrd::g_recipe = MarblingRecipe{};
  mrd::name_lookup().Clear();
}

}  // namespace bw::effectsdialogs

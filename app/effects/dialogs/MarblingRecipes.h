// The application's marbling recipe (the rake passes the next Apply
// Marbling runs, with its quality; empty at start, quality 1) and the named
// recipes kept as 'P5RE' resources of the settings file.
//
// 'P5RE' layout, little-endian field by field (4 + 42 n bytes): int16 step
// count n, int16 quality, then per step: 8 bytes 0 (the list links of the
// older layout, never read), uint8 horizontal, 1 byte 0, float waviness,
// wavelength, phase, spacing, pull, offset, two uint32 0 (the run's tables).
// The resource layer has no flipper for the type: the bytes go to the file
// as written here.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/effects/dialogs/ApplyMarbling.h"

namespace bw::effectsdialogs {

inline constexpr uint32_t kMarblingRecipeType = 0x50355245;  // 'P5RE'
inline constexpr size_t kMarblingRecipeHeadBytes = 4;
inline constexpr size_t kMarblingRecipeStepBytes = 42;

MarblingRecipe& marbling_recipe();

std::vector<uint8_t> encode_marbling_recipe(const MarblingRecipe& recipe);
// The recipe the bytes hold; a step cut short ends it (the steps before it
// kept), as does a count beyond the bytes. False for fewer than 4 bytes.
bool decode_marbling_recipe(const uint8_t* bytes, size_t size, MarblingRecipe* out);

// The recipes of the settings file: their shown names sorted by the
// stored name's bytes.
struct MarblingRecipeName {
  std::string stored;
  std::string shown;
};
std::vector<MarblingRecipeName> marbling_recipe_names();
std::string marbling_recipe_stored_name(const std::string& shown);
bool read_marbling_recipe(const std::string& stored, MarblingRecipe* out);
bool marbling_recipe_exists(const std::string& stored);
// False when the settings file is not open or could not be written.
bool store_marbling_recipe(const std::string& stored, const MarblingRecipe& recipe);
bool remove_marbling_recipe(const std::string& stored);

void reset_marbling_recipes_for_tests();

}  // namespace bw::effectsdialogs

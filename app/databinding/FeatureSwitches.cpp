#include "app/databinding/FeatureSwitches.h"

#include "app/databinding/FileTypes.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace Quarn::Brushwerk {
namespace {

// The reduced product, in the order the set is filled. Keys that the
// program asks about and that are missing here ("Chromeless-Mode",
// "Sketchbook", "Scriblo-UI", "ft_RIFF", ...) are off; adding a key here
// switches its code paths on.
constexpr const char* kEssentialsFeatures[] = {
    "NoMenuBar",
    "NoContextMenus",
    "NoLayers",
    "SimpleCanvasSize",
    "ft_TIFF",
    "ft_PNG",
    "ft_JPEG",
    "FileNewDialog",
    "FullScreenMode",
    "AutoPaintingPresets",
    "SDIApplication",
    "ResampleDialog",
    "BrushImageListSelector",
    "HideLegacyPalettes",
    "BrushwerkPresets",
    "DisableBrushGhost",
    "Adjust-DeskWnd-To-Docked-Framework",
    "RealTimeStylus",
    "Allow-Chromeless-Mode",
    "DocumentsRecovery",
    "Consumer-Print-Workflow",
    "Plugins",
    "PatternLibrary",
    "NozzleLibrary",
    "Single-Color-Picker",
    "Hashing",
};

// The full product is the reduced one without what takes something away
// and with every switch whose code paths this build has and tests: every
// format this program builds (FileTypes.h), scripting and the user's own
// content. The keys that choose another look of the interface
// ("Chromeless-Mode", "Scriblo-UI", "LegacyDocumentWindow",
// "LegacyNavigationUI") stay off. "ft_Movies" opens the frame-stack movies
// (other movie files are refused with their reason); the two portfolios'
// palettes come with their lists; each workspace has its own light library.
constexpr const char* kTakenAwayInFull[] = {"NoMenuBar", "NoContextMenus", "NoLayers",
                                            "HideLegacyPalettes"};
constexpr const char* kAddedInFull[] = {
    "Scripting",      "UserContent",        "ft_Movies",      "CompiledInterfaces",
    "ImagePortfolio", "SelectionPortfolio", "LightingLibrary"};

const std::vector<const char*>& full_features() {
  static const std::vector<const char*> keys = [] {
    std::vector<const char*> out;
    for (const char* key : kEssentialsFeatures)
      if (std::none_of(std::begin(kTakenAwayInFull), std::end(kTakenAwayInFull),
                       [key](const char* gone) { return std::string_view(gone) == key; }))
        out.push_back(key);
    for (const DataBinding::ImageFormatRow& format : DataBinding::image_format_rows())
      if (format.built && std::none_of(out.begin(), out.end(), [&](const char* key) {
            return std::string_view(key) == format.feature_key;
          }))
        out.push_back(format.feature_key);
    out.insert(out.end(), std::begin(kAddedInFull), std::end(kAddedInFull));
    return out;
  }();
  return keys;
}

Configuration& chosen_configuration() {
  static Configuration c = Configuration::kFull;
  return c;
}

std::unique_ptr<Feature>& feature_set_storage() {
  static std::unique_ptr<Feature> set;
  return set;
}

}  // namespace

const char* configuration_name(Configuration configuration) {
  return configuration == Configuration::kEssentials ? "essentials" : "full";
}

bool configuration_from_name(const std::string& name, Configuration* out) {
  for (const Configuration c : {Configuration::kEssentials, Configuration::kFull}) {
    if (name != configuration_name(c)) continue;
    *out = c;
    return true;
  }
  return false;
}

std::span<const char* const> configuration_keys(Configuration configuration) {
  if (configuration == Configuration::kEssentials) return kEssentialsFeatures;
  return full_features();
}

Feature::Feature() : Feature(chosen_configuration()) {}

Feature::Feature(Configuration configuration) : configuration_(configuration) {
  for (const char* key : configuration_keys(configuration)) keys_.insert(key);
}

Feature::~Feature() = default;

bool Feature::IsEnabled(const std::string& key) const {
  return keys_.find(key) != keys_.end();
}

Feature& GetFeatureSet() {
  auto& set = feature_set_storage();
  if (!set) set = std::make_unique<Feature>();
  return *set;
}

Configuration run_configuration() {
  const auto& set = feature_set_storage();
  return set ? set->configuration() : chosen_configuration();
}

bool choose_configuration_for_run(Configuration configuration) {
  auto& set = feature_set_storage();
  if (set && set->configuration() != configuration) return false;
  chosen_configuration() = configuration;
  return true;
}

bool enable_feature_for_run(const std::string& key) {
  if (key.empty()) return false;
  GetFeatureSet().keys_.insert(key);
  return true;
}

}  // namespace Quarn::Brushwerk

bool IsFeatureEnabled(const std::string& key) {
  return Quarn::Brushwerk::GetFeatureSet().IsEnabled(key);
}

void reset_feature_set_for_tests() {
  Quarn::Brushwerk::feature_set_storage().reset();
  Quarn::Brushwerk::chosen_configuration() = Quarn::Brushwerk::Configuration::kFull;
}

void replace_feature_set(std::unique_ptr<Quarn::Brushwerk::Feature> set) {
  Quarn::Brushwerk::feature_set_storage() = std::move(set);
}

bool feature_switch_on(const char* key) {
  return key != nullptr && IsFeatureEnabled(key);
}

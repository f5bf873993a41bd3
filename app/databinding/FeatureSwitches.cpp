#include "app/databinding/FeatureSwitches.h"

#include <memory>

namespace Quarn::Brushwerk {
namespace {

// The compiled configuration, in the order the set is filled. Keys that the
// program asks about and that are missing here ("Chromeless-Mode",
// "Sketchbook", "Scriblo-UI", "ft_RIFF", ...) are off; adding a key here
// switches its code paths on.
constexpr const char* kCompiledFeatures[] = {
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

std::unique_ptr<Feature>& feature_set_storage() {
  static std::unique_ptr<Feature> set;
  return set;
}

}  // namespace

Feature::Feature() {
  for (const char* key : kCompiledFeatures) keys_.insert(key);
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
}

void replace_feature_set(std::unique_ptr<Quarn::Brushwerk::Feature> set) {
  Quarn::Brushwerk::feature_set_storage() = std::move(set);
}

bool feature_switch_on(const char* key) {
  return key != nullptr && IsFeatureEnabled(key);
}

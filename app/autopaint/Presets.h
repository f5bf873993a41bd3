// The auto-painting presets: with the feature switch "AutoPaintingPresets"
// the panel shows the styles as pictures, one per picture file (PNG or
// JPEG) of the bundle folder "Auto Painting Presets", named from the string
// tables' section of that name. A picture is decoded only when a view first
// asks for it and freed when the last view lets it go. Clicking a preset
// chooses the style whose file has the picture's name.
//
// Presets and styles are matched by file name: the style number a click
// chooses is the matching style's place in the style table (the .xml files
// that parse), never a count of other files in the folder, so the number
// always names the style the picture shows.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/NativePicturePromise.h"

namespace bw::autopaint {

using PresetPromises = std::vector<Quarn::Brushwerk::Utility::NativePicturePromise>;

// The presets folder's picture files, sorted by name; empty without the
// folder.
std::vector<std::string> preset_picture_paths();
// The preset picture of style n (1-based, the style table's numbering),
// empty when that style has none.
std::wstring preset_path_for_style(int16_t n);
// The style number of a preset picture's path: the place of the style with
// its name, the last style when none has it, 0 without styles.
int16_t style_for_preset_path(const std::wstring& path);

class AutopaintingPresetsPreviews : public Quarn::Brushwerk::Utility::NativePicturePromiseKeeper {
 public:
  // Lists the pictures (none is decoded here).
  AutopaintingPresetsPreviews();
  ~AutopaintingPresetsPreviews() override;
  // The picture's file name looked up in the section "Auto Painting
  // Presets" (the tables' placeholder when it has no entry).
  std::wstring GetName(const std::wstring& key) override;
  Quarn::Brushwerk::DataBinding::DataSource<PresetPromises>& Source() { return presetPictures_; }

 protected:
  Quarn::Brushwerk::Utility::NativePicture* CreatePicture(const std::wstring& key) override;

 private:
  Quarn::Brushwerk::DataBinding::DataSource<PresetPromises> presetPictures_;
  std::wstring category_;
};

// "autopainting-preset-click": a framework button whose picture key is a
// preset's path becomes "current-autopainting-preset", and the style of its
// name "current-autopainting-style".
class ClickAutopaintingPresetButton : public Quarn::Brushwerk::DataBinding::EventResponder {
 public:
  ClickAutopaintingPresetButton();
  void OnClick(Quarn::Brushwerk::DataBinding::IEventSender* sender,
               Quarn::Brushwerk::DataBinding::IEventArguments* arguments) override;
};

// The responder, made once at start-up and let go at the end of the run.
void install_preset_responder();
void release_preset_responder();

}  // namespace bw::autopaint

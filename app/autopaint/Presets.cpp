#include "app/autopaint/Presets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/StyleFiles.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/NativePicture.h"
#include "app/framework/widgets/Button.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFolders.h"
#include "platform/os/forks.h"

namespace bw::autopaint {

namespace presets_detail {

namespace ut = Quarn::Brushwerk::Utility;
namespace db = Quarn::Brushwerk::DataBinding;

constexpr wchar_t kCategory[] = L"Auto Painting Presets";

bool picture_extension(std::string extension) {
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

std::string stem_of(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

PresetPromises promises_of(ut::NativePicturePromiseKeeper* keeper) {
  PresetPromises out;
  for (const std::string& path : preset_picture_paths())
    out.emplace_back(UTF8ToWString(path), keeper);
  return out;
}

std::unique_ptr<ClickAutopaintingPresetButton>& responder_slot() {
  static std::unique_ptr<ClickAutopaintingPresetButton> responder;
  return responder;
}

}  // namespace presets_detail

namespace psd = presets_detail;

std::vector<std::string> preset_picture_paths() {
  std::vector<std::string> out;
  std::string folder;
  if (!content_folder_path(kFolderBundleResources, &folder)) return out;
  folder += ContentFolders::GetContentPath(kContentAutoPaintingPresets, 0).UTF8CString();
  FSRef ref;
  bool is_folder = false;
  if (PathToFSRef(TVXStringUTF8(folder.c_str()), &ref, &is_folder) != 0 || !is_folder) return out;
  std::vector<FSRef> items;
  uint32_t count = 0;
  bool changed = false;
  if (GetFolderContents(ref, &items, &count, &changed) != 0) return out;
  for (const FSRef& item : items) {
    const std::filesystem::path path(item.path);
    const std::string name = path.filename().string();
    if (name.empty() || name[0] == '.' || bw::platform::IsSidecarName(name)) continue;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec) || !psd::picture_extension(path.extension()))
      continue;
    out.push_back(item.path);
  }
  return out;
}

std::wstring preset_path_for_style(int16_t n) {
  if (n < 1 || !ReadAutoPaintingStyles() || n > GetStyleTable().count) return {};
  const std::string& wanted = GetStyleTable().stems[n - 1];
  for (const std::string& path : preset_picture_paths())
    if (psd::stem_of(path) == wanted) return UTF8ToWString(path);
  return {};
}

int16_t style_for_preset_path(const std::wstring& path) {
  if (!ReadAutoPaintingStyles()) return 0;
  const StyleTable& t = GetStyleTable();
  const std::string wanted = psd::stem_of(WStringToUTF8(path));
  for (int16_t i = 0; i < t.count; ++i)
    if (t.stems[i] == wanted) return int16_t(i + 1);
  return t.count;
}

AutopaintingPresetsPreviews::AutopaintingPresetsPreviews()
    : presetPictures_(db::kSourceAutopaintingPresetImageSource, PresetPromises(), false),
      category_(psd::kCategory) {
  presetPictures_.SetValue(psd::promises_of(this));
}

AutopaintingPresetsPreviews::~AutopaintingPresetsPreviews() {
  // The promises give their pictures back to this keeper: let them go while
  // it still exists.
  presetPictures_.Shutdown();
  presetPictures_.SetValue(PresetPromises());
}

std::wstring AutopaintingPresetsPreviews::GetName(const std::wstring& key) {
  const size_t slash = key.rfind(L'/');
  return GetStringTables().Lookup(category_,
                                  slash == std::wstring::npos ? key : key.substr(slash + 1));
}

Quarn::Brushwerk::Utility::NativePicture* AutopaintingPresetsPreviews::CreatePicture(
    const std::wstring& key) {
  return key.empty() ? nullptr : psd::ut::LoadNativePicture(WStringToUTF8(key), 0, true);
}

ClickAutopaintingPresetButton::ClickAutopaintingPresetButton()
    : EventResponder(Quarn::Brushwerk::DataBinding::kResponderAutopaintingPresetClick) {}

void ClickAutopaintingPresetButton::OnClick(Quarn::Brushwerk::DataBinding::IEventSender* sender,
                                            Quarn::Brushwerk::DataBinding::IEventArguments*) {
  auto* button = dynamic_cast<Quarn::Brushwerk::Framework::Button*>(sender);
  if (button == nullptr) return;
  const std::wstring* key = button->GetCompareText();
  if (key == nullptr) return;
  auto_painting_sources().preset.SetValue(*key);
  auto_painting_sources().style.SetValue(style_for_preset_path(*key));
}

void install_preset_responder() {
  if (!psd::responder_slot())
    psd::responder_slot() = std::make_unique<ClickAutopaintingPresetButton>();
}

void release_preset_responder() {
  psd::responder_slot().reset();
}

}  // namespace bw::autopaint

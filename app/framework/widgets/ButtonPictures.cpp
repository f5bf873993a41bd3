// The button's pictures: loading them, the caches of the pictures derived
// from them and the size they give a size-to-fit button.
#include <algorithm>
#include <string>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace ut = Utility;

namespace {

// The toolbox backgrounds a state without its own file takes; the fifth
// slot has none.
constexpr const wchar_t* kDefaultBackgroundFiles[Button::kBackgroundSlots] = {
    L"toolbox/tb-normal-othertool.png", L"toolbox/tb-hover-othertool.png",
    L"toolbox/tb-active-othertool.png", L"toolbox/tb-mousedown-othertool.png", nullptr};

// Overlay files by state, appended to the overlay location: without and
// with overlay colorize.
constexpr const char* kOverlayFiles[Button::kBackgroundSlots] = {
    "/Overlay-normal.png", "/Overlay-over.png", "/Overlay-pressed.png", "/Overlay-pressed.png",
    "/Overlay-inactive.png"};
constexpr const char* kColorizedOverlayFiles[Button::kBackgroundSlots] = {
    "/Overlay-Down.png", "/Overlay-Down.png", "/Overlay-Up.png", "/Overlay-Up.png",
    "/Overlay-Down.png"};

uint32_t rgb_of(ut::ColorARGB color) {
  return color.Value() & 0x00FFFFFFu;
}

// A path the button already resolved (the four-state backgrounds) is
// absolute; any other name is a framework image name.
std::wstring resolved_image_path(const std::wstring& name) {
  if (name.empty()) return {};
  if (name.front() == L'/') return name;
  return GetFrameworkImagePath(name);
}

}  // namespace

ut::NativePicture* Button::LoadFrameworkPicture(const std::wstring& name) {
  const std::wstring path = resolved_image_path(name);
  if (path.empty()) return nullptr;
  return ut::LoadNativePicture(WStringToUTF8(path), imageResolution_, true);
}

void Button::LoadMainImage() {
  if (imageFile_.empty()) return;
  if (IsDataSourceReference(WStringToUTF8(imageFile_))) {
    std::string name = WStringToUTF8(imageFile_);
    std::string keyed;
    if (DataBinding::GetKeyedValue(name, "data-source:", ';', keyed)) name = keyed;
    auto* source = dynamic_cast<DataBinding::DataSource<TVXStringUTF8>*>(
        DataBinding::FindOrCreateDataSource(DataBinding::GetDataSourceCollection(), name));
    if (source != nullptr && source != imageFileSource_) {
      imageFileSource_ = source;
      source->AddListener(&dynamicEntries_, true);
    }
    return;
  }
  ReloadMainImage();
}

void Button::ReloadMainImage() {
  mainPicture_.reset();
  disabledPicture_.reset();
  mainPicture_.reset(LoadFrameworkPicture(imageFile_));
  ReloadOverlayImage();
}

void Button::ReloadOverlayImage() {
  overlayPicture_.reset();
  if (!imageOverlayFile_.empty()) overlayPicture_.reset(LoadFrameworkPicture(imageOverlayFile_));
}

void Button::SetImageFile(const std::wstring& name) {
  if (resolved_image_path(name).empty()) return;
  imageFile_ = name;
  LoadMainImage();
  ApplyImage();
}

void Button::SetImageOverlay(const std::wstring& name) {
  imageOverlayFile_ = name;
  ReloadOverlayImage();
  ApplyImage();
  ApplyBounds();
}

void Button::SetNativePicture(const ut::NativePicture* picture) {
  if (picture != nullptr && picture == mainPicture_.get()) return;
  mainPicture_.reset();
  disabledPicture_.reset();
  if (picture != nullptr) mainPicture_ = std::make_unique<ut::NativePicture>(picture);
  if (mainPicture_ != nullptr) {
    if (compareWithText_) BuildStatePictures();
    ReleaseBackgroundPictures();
  }
  ApplyImage();
  ApplyBounds();
}

void Button::SetOverlayPicture(const ut::NativePicture* picture) {
  overlayPicture_.reset();
  if (picture != nullptr) {
    // The copy keeps the variants, so the overlay follows SelectImageSize.
    overlayPicture_.reset(picture->Clone());
  }
  ApplyImage();
  ApplyBounds();
}

ut::NativePicture* Button::GetBackgroundPicture(uint8_t state) {
  if (state >= kBackgroundSlots) return nullptr;
  if (backgroundTried_[state]) return backgroundPictures_[state].get();
  backgroundTried_[state] = true;
  std::wstring& file = backgroundFiles_[state];
  if (file.empty() && kDefaultBackgroundFiles[state] != nullptr) {
    // Stored resolved, as the four-state names are.
    file = GetFrameworkImagePath(kDefaultBackgroundFiles[state]);
  }
  backgroundPictures_[state].reset(LoadFrameworkPicture(file));
  if (backgroundPictures_[state] == nullptr && mainPicture_ != nullptr) {
    if (state == kStateHover)
      backgroundPictures_[state].reset(mainPicture_->CreateBlueGlow());
    else if (state == kStatePushed || state == kStatePressed)
      backgroundPictures_[state].reset(mainPicture_->CreateOrangeGlow());
  }
  return backgroundPictures_[state].get();
}

ut::ColorARGB Button::GetStateTint(uint8_t state) {
  using Traits = ut::DrawingTraits;
  if (state >= kStateKeep) return {};
  ut::DrawingTraits* traits = GetDrawingTraits();
  if (traits == nullptr) return {};
  static constexpr Traits::ColorRole kRoles[] = {Traits::kForeground, Traits::kHotTrack,
                                                 Traits::kSelected, Traits::kSelected};
  return traits->GetColor(kRoles[state], ut::ColorARGB{});
}

ut::NativePicture* Button::GetTintedPicture(uint8_t state) {
  if (!colorize_ || state >= kBackgroundSlots) return mainPicture_.get();
  if (tintedPictures_[state] == nullptr && mainPicture_ != nullptr) {
    const uint8_t colourState = imageKind_ == kImageColorizeStatic ? uint8_t{kStateNormal} : state;
    const uint32_t color = rgb_of(GetStateTint(colourState));
    tintedPictures_[state].reset(mainPicture_->CreateTinted(color));
  }
  return tintedPictures_[state].get();
}

ut::NativePicture* Button::GetDisabledPicture() {
  if (disabledPicture_ != nullptr) return disabledPicture_.get();
  if (colorize_ && mainPicture_ != nullptr) {
    ut::DrawingTraits* traits = GetDrawingTraits();
    const ut::ColorARGB color =
        traits != nullptr ? traits->GetColor(ut::DrawingTraits::kDisabled, {}) : ut::ColorARGB{};
    const uint32_t rgb = rgb_of(color);
    disabledPicture_.reset(mainPicture_->CreateTinted(rgb));
  } else if (!disabledImageFile_.empty()) {
    disabledPicture_.reset(LoadFrameworkPicture(disabledImageFile_));
  } else if (mainPicture_ != nullptr) {
    disabledPicture_.reset(mainPicture_->CreateWithOpacity(disabledOpacity_));
  }
  return disabledPicture_.get();
}

ut::NativePicture* Button::GetOverlayPicture(uint8_t state) {
  if (state >= kBackgroundSlots || overlayLocation_.empty()) return nullptr;
  if (!overlayPicturesMade_) {
    overlayPicturesMade_ = true;
    const auto load = [this](const char* file) {
      return LoadFrameworkPicture(SystemStringToWString(overlayLocation_ + file));
    };
    if (overlayColorize_) {
      const PictureSlot down(load(kColorizedOverlayFiles[0]));
      const PictureSlot up(load(kColorizedOverlayFiles[2]));
      for (uint8_t i = 0; i < kBackgroundSlots; ++i) {
        const PictureSlot& from = (i == kStatePushed || i == kStatePressed) ? up : down;
        if (from != nullptr) {
          const uint32_t color = rgb_of(GetStateTint(i));
          overlayPictures_[i].reset(from->CreateTinted(color));
        }
      }
    } else {
      for (uint8_t i = 0; i < kBackgroundSlots; ++i)
        overlayPictures_[i].reset(load(kOverlayFiles[i]));
    }
  }
  return overlayPictures_[state].get();
}

void Button::SelectImageSize(int32_t size, bool exact) {
  for (ut::NativePicture* picture :
       {mainPicture_.get(), overlayPicture_.get(), underlayPicture_.get()}) {
    if (picture != nullptr) picture->SelectVariant(size, exact);
  }
  for (PictureSlot& overlay : overlayPictures_)
    if (overlay != nullptr) overlay->SelectVariant(size, exact);
  // The disabled look was made from the old size too.
  disabledPicture_.reset();
  ReleaseBackgroundPictures();
}

void Button::ReleaseBackgroundPictures() {
  for (size_t i = 0; i < kBackgroundSlots; ++i) {
    backgroundPictures_[i].reset();
    backgroundTried_[i] = false;
    tintedPictures_[i].reset();
  }
}

void Button::ApplyBounds() {
  Object::ApplyBounds();
  if (GetStyle() != kStyleSizeToFit || imageAlign_ == kAlignSizeToFit) return;
  int32_t width = Width().Resolve();
  int32_t height = Height().Resolve();
  if (mainPicture_ != nullptr) {
    width = mainPicture_->GetWidth();
    height = mainPicture_->GetHeight();
  }
  if (overlayPicture_ != nullptr) {
    width = std::max(width, overlayPicture_->GetWidth());
    height = std::max(height, overlayPicture_->GetHeight());
  }
  if (backgroundImagesOn_) {
    for (uint8_t state = 0; state < kBackgroundSlots; ++state) {
      const ut::NativePicture* background = GetBackgroundPicture(state);
      if (background == nullptr || !background->IsValid()) continue;
      width = std::max(width, background->GetWidth());
      height = std::max(height, background->GetHeight());
    }
  }
  // The lengths carry the size, so later placement reads the same one.
  Width().Set(width);
  Height().Set(height);
  Object::ApplyBounds();
}

}  // namespace Quarn::Brushwerk::Framework

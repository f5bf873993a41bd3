// The button's pictures: loading them, the caches of the pictures derived
// from them and the size they give a size-to-fit button.
#include <algorithm>
#include <string>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Badge.h"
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
  const std::string narrow = WStringToUTF8(imageFile_);
  if (IsDataSourceReference(narrow)) {
    imageSourceBinding_.Bind(narrow, nullptr, this, &Button::OnImageSourceChanged);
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
  // A picture source is taken as well, so code can bind one.
  if (resolved_image_path(name).empty() && !IsDataSourceReference(WStringToUTF8(name))) return;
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
    const uint32_t rgb = rgb_of(GetDrawingTraits()->GetColor(ut::DrawingTraits::kDisabled, {}));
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

void Button::OnImageSourceChanged(DataBinding::IDataSource* source) {
  if (auto* pictures = dynamic_cast<DataBinding::TypedDataSource<ut::NativePicture*>*>(source))
    SetNativePicture(pictures->GetValue());
}

void Button::OnBackgroundColorSourceChanged(DataBinding::IDataSource* source) {
  auto* colour = dynamic_cast<DataBinding::TypedDataSource<uint32_t>*>(source);
  if (colour == nullptr) return;
  GetDrawingTraits()->SetColor(ut::DrawingTraits::kBackground,
                               ut::ColorARGB::FromValue(colour->GetValue()));
  ApplyImage();
}

ut::DrawingTraits* Button::GetDrawingTraits() {
  if (traits_ == nullptr) traits_ = std::make_unique<ut::DrawingTraits>(GetParent());
  return traits_.get();
}

void Button::CopyFrom(Button& other) {
  SetAnchor(other.GetAnchor());
  SetDock(other.GetDock());
  SetCaption(other.GetCaption());
  SetToolTip(other.GetToolTip());
  if (other.IsVisible())
    Show();
  else
    Hide();
  SetVisibleAtStart(other.IsVisibleAtStart());
  SetDataSourceName(other.GetDataSourceName());
  clickResponderName_ = other.clickResponderName_;
  backgroundFiles_ = other.backgroundFiles_;
  toggle_ = other.toggle_;
  sticky_ = other.sticky_;
  buttonKind_ = other.buttonKind_;
  pushed_ = other.pushed_;
  commandId_ = other.commandId_;
  commandText_ = other.commandText_;
  defaultPushed_ = other.defaultPushed_;
  menuCommandKey_ = other.menuCommandKey_;
  SetNativePicture(other.GetMainPicture());
  retainFocus_ = other.retainFocus_;
  imageAlign_ = other.imageAlign_;
  backgroundImagesOn_ = other.backgroundImagesOn_;
  overlayBackground_ = other.overlayBackground_;
  colorize_ = other.colorize_;
  overlayColorize_ = other.overlayColorize_;
  ut::DrawingTraits* mine = GetDrawingTraits();
  ut::DrawingTraits* theirs = other.GetDrawingTraits();
  for (int role = 0; role < ut::DrawingTraits::kRoleCount; ++role) {
    const auto r = static_cast<ut::DrawingTraits::ColorRole>(role);
    if (theirs->HasColor(r)) mine->SetColor(r, theirs->GetColor(r, {}));
  }
  showBorder_ = other.showBorder_;
  constrainSquare_ = other.constrainSquare_;
  // The copied backgrounds and colours change every derived picture.
  ReleaseBackgroundPictures();
  disabledPicture_.reset();
  Refresh();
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
  FitToPictures();
  LayOutBadge();
}

void Button::FitToPictures() {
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

Badge* Button::AttachBadge(const std::wstring& onName, const std::wstring& offName, uint8_t align,
                           float sizePercent, int32_t offset, const std::string& responderName,
                           DataBinding::IDataSource* source, const std::wstring* compareText) {
  auto* badge = dynamic_cast<Badge*>(ItemFactory::CreateByTag("badge", this));
  if (badge == nullptr) return nullptr;
  badge_ = badge;
  badge->Configure(onName, offName, align, sizePercent, offset, responderName, compareText);
  // Listed with the source (the badge ignores its notifications), so a
  // source that goes first leaves no pointer behind in the badge.
  if (source != nullptr) source->AddListener(badge, false);
  return badge;
}

void Button::LayOutBadge() {
  if (badge_ == nullptr) return;
  const Rect bounds = GetBounds();
  const float percent = badge_->GetScalePercent();
  const float width = float(bounds.width) * percent / 100.0f;
  const float height = float(bounds.height) * percent / 100.0f;
  const float offset = float(badge_->GetOffset());
  const float x = float(bounds.x) + (float(bounds.width) - width) * 0.5f - offset;
  const float y = float(bounds.y) + (float(bounds.height) - height) * 0.5f - offset;
  // Its lengths too: the badge lays itself out again when its picture
  // changes.
  badge_->X().Set(int32_t(x));
  badge_->Y().Set(int32_t(y));
  badge_->Width().Set(int32_t(width));
  badge_->Height().Set(int32_t(height));
  badge_->SetBounds(int32_t(x), int32_t(y), int32_t(width), int32_t(height));
  badge_->SelectImageSize(int32_t(width), true);
  ut::NativePicture* picture = badge_->GetCurrentPicture();
  if (picture == nullptr) {
    badge_->SelectImageSize(int32_t(width), true);
    badge_->ReloadMainImage();
    picture = badge_->GetCurrentPicture();
  }
  if (picture != nullptr) badge_->SetNativePicture(picture);
}

}  // namespace Quarn::Brushwerk::Framework

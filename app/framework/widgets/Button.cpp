#include "app/framework/widgets/Button.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/ObjectFactory.h"
#include "app/menus/CommandTable.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace db = DataBinding;
namespace ut = Utility;

namespace {

// Text style code every button merges into Object's.
constexpr uint32_t kButtonTextStyle = 20;

// Image-name sources made for names that no source held. They outlive the
// buttons that made them, as a declared source would: another layout may
// name the same source later.
std::vector<std::unique_ptr<db::DataSource<TVXStringUTF8>>>& MadeSources() {
  static std::vector<std::unique_ptr<db::DataSource<TVXStringUTF8>>> sources;
  return sources;
}

bool Has(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

bool Keyed(const std::string& text, const char* key, std::string& out) {
  return db::GetKeyedValue(text, key, ';', out);
}

}  // namespace

Button::Button(IFrameworkObject* parent) : Object(parent), dynamicEntries_(this) {
  SetTextStyle(kButtonTextStyle);
}

Button::~Button() {
  if (db::IDataSource* source = dynamicEntries_.GetDataSource())
    source->RemoveListener(&dynamicEntries_);
}

void Button::SetBackgroundColor(uint32_t pixel) {
  GetDrawingTraits()->SetColor(ut::DrawingTraits::kBackground,
                               ut::ColorARGB{uint8_t(255 - (pixel >> 24)), uint8_t(pixel >> 16),
                                             uint8_t(pixel >> 8), uint8_t(pixel)});
}

void Button::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  if (!text("color").empty())
    GetDrawingTraits()->SetColor(ut::DrawingTraits::kForeground, ut::ParseHexColor(text("color")));

  commandText_ = text("command");
  if (commandText_.empty()) ReadNumber(text("command-id"), commandId_);
  clickResponderName_ = text("onClick");
  if (!text("onDoubleClick").empty())
    db::AttachResponderByName(nullptr, text("onDoubleClick"), &doubleClick_);

  const std::string& behaviour = text("behaviour");
  if (Has(behaviour, "toggle")) toggle_ = true;
  if (Has(behaviour, "sticky")) sticky_ = true;
  if (Has(behaviour, "retain-focus")) retainFocus_ = true;
  if (Has(behaviour, "drag-drop")) dragDrop_ = true;

  // The image file comes first: its "colorize" type also turns colorize on,
  // and the image-button type then decides whether backgrounds stay on.
  if (!text("image-file").empty()) ReadImageFile(text("image-file"));
  ReadImageButtonType(text("image-button-type"), text("constrain-square"));
  if (!text("overlay").empty()) ReadOverlay(text("overlay"));

  const std::string& align = text("image-align");
  if (align == "left")
    imageAlign_ = kAlignLeft;
  else if (align == "size-to-fit")
    imageAlign_ = kAlignSizeToFit;
  else if (align == "center-scale")
    imageAlign_ = kAlignCenterScale;

  ReadNumber(text("image-resolution"), imageResolution_);
  if (imageResolution_ < 1) imageResolution_ = Width().Resolve();
  const std::string& background = text("bg-color");
  if (IsDataSourceReference(background))
    backgroundColorBinding_.Bind(background, nullptr, this,
                                 &Button::OnBackgroundColorSourceChanged);
  else if (!background.empty())
    GetDrawingTraits()->SetColor(ut::DrawingTraits::kBackground, ut::ParseHexColor(background));

  const std::string& crop = text("image-crop");
  if (Has(crop, "largest-square"))
    imageCrop_ = kCropLargestSquare;
  else if (Has(crop, "to-center"))
    imageCrop_ = kCropToCenter;

  if (!text("image-overlay").empty())
    imageOverlayFile_ = SystemStringToWString(text("image-overlay"));
  if (text("default-pushed") == "true") defaultPushed_ = true;

  if (backgroundImagesOn_) {
    static constexpr std::array<const char*, 4> kStateFiles = {"image-up", "image-over",
                                                               "image-down", "image-pushed"};
    for (size_t i = 0; i < kStateFiles.size(); ++i)
      if (!text(kStateFiles[i]).empty())
        backgroundFiles_[i] = SystemStringToWString(text(kStateFiles[i]));
  }

  ReadNumber(text("hold-time"), holdTime_);
  ReadNumber(text("interval-time"), intervalTime_);
  float opacity = disabledOpacity_;
  ReadNumber(text("disabled-opacity"), opacity);
  SetDisabledOpacity(opacity);
  if (text("embed") == "true") embed_ = true;

  if (toggle_) {
    pushed_ = defaultPushed_;
    if (pushed_) visualState_ = kStatePushed;
  }
}

void Button::ReadImageButtonType(const std::string& type, const std::string& constrainSquare) {
  if (Has(type, "no-background")) backgroundImagesOn_ = false;
  if (Has(type, "iconic"))
    buttonKind_ = kKindIconic;
  else if (Has(type, "touchsmart"))
    buttonKind_ = kKindTouch;
  else if (Has(type, "pushbutton"))
    buttonKind_ = kKindPushButton;
  if ((buttonKind_ == kKindIconic || buttonKind_ == kKindTouch) && constrainSquare == "true")
    constrainSquare_ = true;
  if (Has(type, "overlay-background")) overlayBackground_ = true;
  if (Has(type, "colorize")) colorize_ = true;
  if (Has(type, "show-border")) showBorder_ = true;
  if (colorize_) backgroundImagesOn_ = false;
}

void Button::ReadImageFile(const std::string& text) {
  std::string value;
  if (Keyed(text, "location:", value)) imageFileLocation_ = value;
  std::string sourceName;
  if (Keyed(text, "data-source:", sourceName)) {
    std::string type;
    if (Keyed(text, "type:", type)) {
      if (type == "4-State") {
        imageKind_ = kImageFourState;
        backgroundImagesOn_ = true;
      } else if (type == "2-State") {
        imageKind_ = kImageTwoState;
      } else if (type == "1-State") {
        imageKind_ = kImageOneState;
      } else if (Has(type, "colorize")) {
        imageKind_ = Has(type, "static") ? kImageColorizeStatic : kImageColorize;
        colorize_ = true;
        overlayColorize_ = true;
      }
    }
    auto* source = dynamic_cast<db::DataSource<TVXStringUTF8>*>(
        db::FindOrCreateDataSource(db::GetDataSourceCollection(), sourceName));
    if (source == nullptr) {
      MadeSources().push_back(
          std::make_unique<db::DataSource<TVXStringUTF8>>(sourceName, TVXStringUTF8(), false));
      source = MadeSources().back().get();
    }
    imageFileSource_ = source;
  } else {
    const std::wstring wide = SystemStringToWString(text);
    std::wstring type;
    if (GetKeyedValueWide(wide, L"type:", L';', type)) {
      if (type.find(L"colorize") != std::wstring::npos) {
        colorize_ = true;
        overlayColorize_ = true;
      }
      if (type.find(L"static") != std::wstring::npos) imageKind_ = kImageColorizeStatic;
    }
    std::wstring enabled;
    if (GetKeyedValueWide(wide, L"enabled:", L';', enabled))
      imageFile_ = enabled;
    else if (imageFileLocation_.empty())
      imageFile_ = wide;
    else
      imageFile_ = SystemStringToWString(imageFileLocation_);
  }
  if (Keyed(text, "disabled:", value)) disabledImageFile_ = SystemStringToWString(value);
  if (Keyed(text, "underlay:", value)) {
    underlayFile_ = value;
    // At the resolution known now: 0 (the widest variant) unless code set
    // one before the layout was read.
    underlayPicture_.reset(LoadFrameworkPicture(SystemStringToWString(underlayFile_)));
  }
  if (Keyed(text, "scale:", value)) {
    ReadNumber(value, imageScale_);
    if (Keyed(text, "position:", value) && value == "top-center") imageAlign_ = kAlignTopCenter;
  }
  // Told at once, so the images follow the source's current value.
  if (imageFileSource_ != nullptr) imageFileSource_->AddListener(&dynamicEntries_, true);
}

void Button::ReadOverlay(const std::string& text) {
  std::string value;
  if (Keyed(text, "location:", value)) overlayLocation_ = value;
  if (Keyed(text, "scale:", value)) {
    ReadNumber(value, overlayScale_);
    if (Keyed(text, "position:", value) && value == "bottom-center")
      overlayAlign_ = kAlignBottomCenter;
  }
  overlayOn_ = true;
  if (Keyed(text, "colorize:", value)) overlayColorize_ = value != "false";
}

void Button::DynamicEntriesListener::OnDataChanged(db::IDataSource* source) {
  auto* names = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source);
  if (names == nullptr) return;
  const std::wstring name = names->GetValue().ToWString();
  if (name.empty()) return;
  const std::wstring base = SystemStringToWString(owner_->imageFileLocation_) + L"/" + name;
  Button& button = *owner_;
  const uint8_t kind = button.imageKind_;
  if (kind == kImageColorize || kind == kImageColorizeStatic) {
    if (!GetFrameworkImagePath(base + L".png").empty()) {
      button.ReleaseBackgroundPictures();
      button.SetImageFile(base + L".png");
      button.ApplyImage();
    }
  }
  if (kind == kImageFourState) {
    const std::wstring normal = GetFrameworkImagePath(base + L"-normal.png");
    if (!normal.empty()) {
      button.ReleaseBackgroundPictures();
      const std::wstring pressed = GetFrameworkImagePath(base + L"-pressed.png");
      button.backgroundFiles_[kStateNormal] = normal;
      button.backgroundFiles_[kStateHover] = GetFrameworkImagePath(base + L"-over.png");
      button.backgroundFiles_[kStatePushed] = pressed;
      button.backgroundFiles_[kStatePressed] = pressed;
      button.ApplyImage();
    }
  }
  // Resolved only when the disabled picture is loaded.
  if (kind == kImageTwoState || kind == kImageFourState) {
    button.disabledImageFile_ = base + L"-inactive.png";
    button.disabledPicture_.reset();
  }
  if (kind == kImageOneState || kind == kImageTwoState) button.SetImageFile(base + L"-normal.png");
}

void Button::Create() {
  Object::Create();
  if (clickResponderName_.empty()) return;
  // The NUL closes the keyed value, so the whole rest after the prefix is
  // the responder's name.
  std::string name = clickResponderName_;
  std::string keyed;
  if (db::GetKeyedValue(clickResponderName_ + '\0', "event-responder:", '\0', keyed)) name = keyed;
  if (db::IEventResponder* responder = db::FindResponderByName(nullptr, name))
    click_.AddResponder(responder);
  else
    menuCommandKey_ = clickResponderName_;
}

void Button::ApplyInitialState() {
  Object::ApplyInitialState();
  if (defaultPushed_) WriteValueToSource();
}

void Button::OnNotify(const std::string& name, NotifyArguments& arguments) {
  if (name == "group-loaded" && defaultPushed_)
    WriteValueToSource();
  else if (name == "application-refresh")
    Refresh();
  Object::OnNotify(name, arguments);
}

void Button::Disable() {
  Object::Disable();
  StopHoldTimer();
}

void Button::OnEnabledSourceChanged(db::IDataSource* source) {
  Object::OnEnabledSourceChanged(source);
  if (!IsEnabled() && visualState_ == kStateHover) SetVisualState(kStateNormal);
  ApplyImage();
}

void Button::SetDisabledOpacity(float opacity) {
  disabledOpacity_ = std::clamp(opacity, 0.0f, 1.0f);
}

void Button::MakeRadioLike() {
  compareWithText_ = true;
  toggle_ = true;
  sticky_ = true;
}

void Button::SetVisualState(uint8_t requested) {
  const bool shownPushed = toggle_ && pushed_;
  switch (requested) {
    case kStateNormal:
      visualState_ = shownPushed ? kStatePushed : kStateNormal;
      break;
    case kStateHover:
      visualState_ = shownPushed ? kStatePushed : kStateHover;
      break;
    case kStatePushed:
    case kStatePressed:
      visualState_ = requested;
      break;
    default:
      break;
  }
}

void Button::SetPushed(bool pushed) {
  if (!toggle_) return;
  pushed_ = pushed;
  SetVisualState(pushed ? kStatePushed : kStateNormal);
  Refresh();
}

void Button::HandleMouseDown() {
  if (!IsEnabled()) return;
  Dispatch(GetParent(), &MouseResponder::OnMouseDown);
  if (holdTime_ >= 0) StartHoldTimer();
}

void Button::HandleMouseUp() {
  StopHoldTimer();
  Dispatch(GetParent(), &MouseResponder::OnMouseUp);
}

void Button::HandleMouseEnter() {
  Dispatch(GetParent(), &MouseResponder::OnMouseEnter);
}

void Button::HandleMouseLeave() {
  StopHoldTimer();
  Dispatch(GetParent(), &MouseResponder::OnMouseLeave);
}

void Button::OnMouseEnter(MouseResponder*) {
  if (visualState_ == kStateHover || (toggle_ && pushed_)) return;
  if (IsEnabled()) SetVisualState(kStateHover);
  Refresh();
}

void Button::OnMouseLeave(MouseResponder*) {
  if (IsEnabled()) SetVisualState(kStateNormal);
  Refresh();
}

void Button::OnMouseDown(MouseResponder*) {
  SetVisualState(kStatePressed);
  Refresh();
}

void Button::OnMouseUp(MouseResponder*) {
  if (IsEnabled()) {
    if (sticky_ && pushed_) {
      SetVisualState(kStatePressed);
    } else {
      if (toggle_ && visualState_ == kStatePressed) pushed_ = !pushed_;
      SetVisualState(kStateHover);
    }
  }
  Refresh();
}

void Button::HandleClick() {
  if (!IsEnabled()) return;
  WriteValueToSource();
  click_.Fire(this);
  if (!menuCommandKey_.empty()) Menus::execute_command_by_name(menuCommandKey_, nullptr, 0, 0);
}

void Button::HandleDoubleClick() {
  if (!IsEnabled()) return;
  db::IDataSource* source = GetDataSource();
  if (auto* id = dynamic_cast<db::TypedDataSource<int16_t>*>(source))
    id->SetValue(commandId_);
  else if (auto* text = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source))
    text->SetValue(TVXStringUTF8(commandText_));
  doubleClick_.Fire(this);
}

void Button::HandleDrag() {
  drag_.Fire(this);
}

void Button::HandleHoldTimer() {
  if (intervalTime_ == 0) StopHoldTimer();
  clickAndHold_.Fire(this);
}

void Button::OnNativeRelease(bool click) {
  if (!retainFocus_) {
    auto* count = dynamic_cast<db::TypedDataSource<int32_t>*>(
        db::GetDataSourceCollection()->Find(db::kSourcePaintingFocusCount));
    if (count != nullptr) count->SetValue(count->GetValue() + 1);
  }
  HandleMouseUp();
  if (click) HandleClick();
}

bool Button::IsDragMove(int32_t dx, int32_t dy) {
  return std::abs(dx) >= kDragThreshold || std::abs(dy) >= kDragThreshold;
}

Button::Placement Button::FitInto(float aspect) {
  const auto W = static_cast<float>(Width().Resolve());
  const auto H = static_cast<float>(Height().Resolve());
  Placement fitted;
  if (aspect <= W / H) {
    fitted.width = H * aspect;
    fitted.height = H;
  } else {
    fitted.width = W;
    fitted.height = W / aspect;
  }
  fitted.x = (W - fitted.width) * 0.5f;
  fitted.y = (H - fitted.height) * 0.5f;
  return fitted;
}

Button::Placement Button::ComputeImagePlacement(uint8_t code, float margin, float width,
                                                float height, float scale,
                                                const Utility::Size* mainSize) {
  const auto W = static_cast<float>(Width().Resolve());
  const auto H = static_cast<float>(Height().Resolve());
  Placement p;
  p.width = width;
  p.height = height;
  switch (code) {
    case kAlignSizeToFit:
      p = FitInto(width / height);
      break;
    case kAlignCenterScale:
      p = FitInto(width / height);
      if (mainSize != nullptr && mainSize->x > 0 && mainSize->y > 0) {
        const auto w = static_cast<float>(mainSize->x);
        const auto h = static_cast<float>(mainSize->y);
        p.shiftX = (width - w) * 0.5f * (W / w);
        p.shiftY = (height - h) * 0.5f * (H / h);
      }
      break;
    case kAlignRight:
      p.y = (H - height) * 0.5f;
      p.x = W - margin - width;
      break;
    case kAlignTopRight:
      p.y = H - margin - height;
      p.x = W - margin - width;
      break;
    case kAlignTopLeft:
      p.y = H - margin - height;
      p.x = margin;
      break;
    case kAlignTopCenter:
    case kAlignBottomCenter: {
      const Placement fitted = FitInto(width / height);
      p.width = fitted.width * scale;
      p.height = fitted.height * scale;
      p.x = (W - p.width) * 0.5f;
      p.y = code == kAlignTopCenter ? H - fitted.y - p.height : fitted.y;
      break;
    }
    default:
      p.y = (H - height) * 0.5f;
      if (code == kAlignCenter) p.x = (W - width) * 0.5f;
      break;
  }
  auto* parent = dynamic_cast<Object*>(GetParent());
  if (backgroundImagesOn_ && mainSize != nullptr && parent != nullptr && parent->IsRadialFlow()) {
    p.shiftX -= p.width / 20;
    p.shiftY -= p.width / 20;
  }
  return p;
}

float Button::GetDisplayScale() {
  Utility::Rect display;
  Utility::GetMainDisplayRect(display);
  return static_cast<float>(display.height) * 0.001f;
}

void Button::InitDynamic(const Rect& bounds, uint8_t kind, const std::wstring* compareText,
                         bool embed) {
  X().Set(bounds.x);
  Y().Set(bounds.y);
  Width().Set(bounds.width == Utility::kUnsetLength ? GetPreferredWidth() : bounds.width);
  Height().Set(bounds.height == Utility::kUnsetLength ? GetPreferredHeight() : bounds.height);
  buttonKind_ = kind;
  compareText_ = compareText;
  embed_ = embed;
  Create();
}

void Button::WriteValueToSource() {
  db::IDataSource* source = GetDataSource();
  if (source == nullptr) return;
  if (auto* id = dynamic_cast<db::TypedDataSource<int16_t>*>(source))
    id->SetValue(commandId_);
  else if (auto* text = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source))
    text->SetValue(TVXStringUTF8(commandText_));
  else if (auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source))
    flag->SetValue(commandId_ == -1 ? pushed_ : commandId_ != 0);
}

void Button::OnDataSourceChanged(db::IDataSource* source) {
  bool matched = false;
  auto* text = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source);
  if (!commandText_.empty() && text != nullptr)
    matched = TVXStringUTF8(commandText_) == text->GetValue();
  if (compareWithText_ && text != nullptr)
    matched = compareText_ != nullptr && TVXStringUTF8(*compareText_) == text->GetValue();
  auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source);
  if (commandId_ == -1) {
    if (flag != nullptr) matched = flag->GetValue();
  } else if (auto* id = dynamic_cast<db::TypedDataSource<int16_t>*>(source)) {
    matched = id->GetValue() == commandId_;
  } else if (flag != nullptr) {
    matched = flag->GetValue() == (commandId_ != 0);
  }
  SetPushed(matched);
  // A chosen button brings in the layout its extern names for activation.
  if (matched && (GetExternTriggers() & kExternActivate) != 0) LoadExtern();
}

void release_button_sources_for_tests() {
  MadeSources().clear();
}

}  // namespace Quarn::Brushwerk::Framework

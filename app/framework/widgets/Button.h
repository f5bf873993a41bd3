// The button of the layout files: push buttons, toolbox and icon buttons,
// toggles and image buttons. It reads its layout attributes, keeps its
// visual state (normal, hover, pushed, pressed), turns the gestures its
// platform peer recognises into events, menu commands and writes of its
// value into its bound data source, and shows itself pushed while that
// source holds its value, so toggles on one source act as radio buttons.
//
// The platform peer derives from it: it builds the native control, draws,
// runs the hold timer (StartHoldTimer/StopHoldTimer, scheduled by
// HoldSchedule) and hands native events to the Handle* operations. The
// arithmetic of gestures lives here (IsDragMove, OnNativeRelease) so that
// every peer only forwards. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/Event.h"
#include "app/framework/Attribute.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/widgets/MouseResponder.h"
#include "foundation/TVXStringUTF8.h"

namespace Quarn::Brushwerk::Framework {

class Badge;

class Button : public Object, public DataBinding::IEventSender, public MouseResponder {
 public:
  enum : uint8_t { kStateNormal, kStateHover, kStatePushed, kStatePressed, kStateKeep };
  enum : uint8_t { kKindPushButton, kKindIconic, kKindDefault, kKindTouch };
  enum : uint8_t {
    kImageOneState = 0,
    kImageTwoState = 1,
    kImageFourState = 3,
    kImageColorize = 4,
    kImageColorizeStatic = 5
  };
  enum : uint8_t { kCropNone, kCropToCenter, kCropLargestSquare };
  // Placement codes of the main picture and the overlay.
  enum : uint8_t {
    kAlignCenter,
    kAlignLeft,
    kAlignSizeToFit,
    kAlignCenterScale,
    kAlignRight,
    kAlignTopRight,
    kAlignTopLeft,
    kAlignTopCenter,
    kAlignBottomCenter
  };
  // Background image files, by visual state; the fifth is never set by a
  // layout.
  static constexpr size_t kBackgroundSlots = 5;

  // The peer's press is a drag once the pointer is this far from the press
  // point, horizontally or vertically.
  static constexpr int32_t kDragThreshold = 10;

  explicit Button(IFrameworkObject* parent);
  ~Button() override;

  // --- Object ---
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Create() override;
  void ApplyInitialState() override;
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnEnabledSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  // The button's own colours ("color" foreground, "bg-color" background,
  // ARGB hex texts), inheriting every other role from the parent.
  // A pixel word (255 minus alpha in the top byte) as the background.
  void SetBackgroundColor(uint32_t pixel);
  // A disabled button also ends a running hold timer: a held arrow that is
  // disabled under the pointer must stop repeating.
  void Disable() override;

  // --- operations the platform peer provides ---
  virtual void StartHoldTimer() = 0;
  virtual void StopHoldTimer() = 0;
  virtual void ApplyImage() = 0;
  // Redraws; the peer overrides it.
  virtual void Refresh() {}
  // The button's rectangle on the screen; the peer answers from its
  // control, the neutral button with its layout bounds.
  virtual Rect GetScreenBounds() { return GetBounds(); }
  // Lets drags over an embedded button reach the drop area it sits in
  // (widgets that take drops on the buttons they make ask for it); the
  // neutral button has no native drags.
  virtual void EnableDragTracking() {}

  // --- native events, as the peer hands them over ---
  virtual void HandleClick();
  virtual void HandleDoubleClick();
  virtual void HandleMouseDown();
  virtual void HandleMouseUp();
  virtual void HandleMouseEnter();
  virtual void HandleMouseLeave();
  virtual void HandleDrag();
  virtual void HandleHoldTimer();

  // --- MouseResponder: the look ---
  void OnMouseEnter(MouseResponder* source) override;
  void OnMouseLeave(MouseResponder* source) override;
  void OnMouseDown(MouseResponder* source) override;
  void OnMouseUp(MouseResponder* source) override;

  // A release that ends a press: counts the painting focus up unless the
  // button retains focus, then mouse up and, unless `click` is false (the
  // hold timer fired during the press), click.
  void OnNativeRelease(bool click = true);
  static bool IsDragMove(int32_t dx, int32_t dy);

  // Where a picture goes inside the button, in floating point with y
  // measured upwards from the bottom edge.
  struct Placement {
    float x = 0, y = 0, width = 0, height = 0, shiftX = 0, shiftY = 0;
  };
  // The largest rectangle of that aspect ratio (width / height) centred in
  // the button.
  Placement FitInto(float aspect);
  // Placement codes 0 centred, 1 left, 2 size to fit, 3 centre-scale, 4
  // right, 5 top right, 6 top left, 7 top centre, 8 bottom centre, for a
  // picture of `width` x `height`. `mainSize` is the natural size of the
  // main picture when there is one: centre-scale shifts by it, and in a
  // parent that flows its children in a circle the shifts move with it.
  Placement ComputeImagePlacement(uint8_t code, float margin, float width, float height,
                                  float scale, const Utility::Size* mainSize);

  // The main display's height / 1000, by which the peer scales the state
  // pictures it composes.
  static float GetDisplayScale();

  // For buttons made from code: places and sizes the button (an unset width
  // or height takes the preferred one), sets its kind, compare text and
  // embed flag, then creates it.
  virtual void InitDynamic(const Rect& bounds, uint8_t kind, const std::wstring* compareText,
                           bool embed);

  virtual void WriteValueToSource();
  virtual const std::wstring* GetCompareText() { return compareText_; }
  virtual void SetCompareText(const std::wstring* text) { compareText_ = text; }
  void MakeRadioLike();

  // 0 normal, 1 hover, 2 pushed (a toggle that is on), 3 pressed; 4 or more
  // keeps the current state.
  void SetVisualState(uint8_t requested);
  // Toggles only: sets pushed and shows pushed or normal.
  void SetPushed(bool pushed);

  DataBinding::EventClick& GetClickEvent() { return click_; }
  DataBinding::EventDoubleClick& GetDoubleClickEvent() { return doubleClick_; }
  DataBinding::EventClickAndHold& GetClickAndHoldEvent() { return clickAndHold_; }
  DataBinding::EventDrag& GetDragEvent() { return drag_; }

  void SetImageCrop(uint8_t crop) { imageCrop_ = crop; }
  void SetDragDrop(bool on) { dragDrop_ = on; }
  void SetDrawsBackground(bool on) { backgroundImagesOn_ = on; }
  void SetImageAlign(uint8_t code) { imageAlign_ = code; }
  void SetDisabledOpacity(float opacity);

  // Read-only views of the settings, for the peer.
  uint8_t GetVisualState() const { return visualState_; }
  bool IsPushed() const { return pushed_; }
  bool IsToggle() const { return toggle_; }
  bool IsSticky() const { return sticky_; }
  bool RetainsFocus() const { return retainFocus_; }
  bool IsDragDrop() const { return dragDrop_; }
  bool IsEmbedded() const { return embed_; }
  bool IsDefaultPushed() const { return defaultPushed_; }
  // The look of the window's default button (a dialog's marked button).
  void SetDefaultPushed(bool on) { defaultPushed_ = on; }
  bool ConstrainsSquare() const { return constrainSquare_; }
  bool DrawsBackground() const { return backgroundImagesOn_; }
  bool IsColorized() const { return colorize_; }
  bool IsOverlayColorized() const { return overlayColorize_; }
  bool HasOverlay() const { return overlayOn_; }
  bool HasOverlayBackground() const { return overlayBackground_; }
  bool ShowsBorder() const { return showBorder_; }
  uint8_t GetImageButtonKind() const { return buttonKind_; }
  uint8_t GetImageKind() const { return imageKind_; }
  uint8_t GetImageCrop() const { return imageCrop_; }
  uint8_t GetImageAlign() const { return imageAlign_; }
  uint8_t GetOverlayAlign() const { return overlayAlign_; }
  int16_t GetCommandId() const { return commandId_; }
  const std::string& GetCommandText() const { return commandText_; }
  const std::string& GetMenuCommandKey() const { return menuCommandKey_; }
  int32_t GetHoldTime() const { return holdTime_; }
  // Milliseconds held before the click-and-hold event; below 0 no hold.
  void SetHoldTime(int32_t milliseconds) { holdTime_ = milliseconds; }
  int32_t GetIntervalTime() const { return intervalTime_; }
  int32_t GetImageResolution() const { return imageResolution_; }
  float GetDisabledOpacity() const { return disabledOpacity_; }
  float GetImageScale() const { return imageScale_; }
  float GetOverlayScale() const { return overlayScale_; }
  const std::wstring& GetImageFile() const { return imageFile_; }
  const std::wstring& GetDisabledImageFile() const { return disabledImageFile_; }
  const std::wstring& GetImageOverlayFile() const { return imageOverlayFile_; }
  const std::string& GetUnderlayFile() const { return underlayFile_; }
  const std::string& GetImageFileLocation() const { return imageFileLocation_; }
  const std::string& GetOverlayLocation() const { return overlayLocation_; }
  const std::array<std::wstring, kBackgroundSlots>& GetBackgroundImageFiles() const {
    return backgroundFiles_;
  }
  DataBinding::DataSource<TVXStringUTF8>* GetImageFileSource() const { return imageFileSource_; }

  // --- pictures ---
  // The button owns every picture it holds or derives. Derived pictures
  // (background glows, tints, the disabled look, the state overlays) are
  // made on first use and kept until the picture they come from changes.
  // Framework image names resolve below the resources' "Images" folder; a
  // name that does not resolve or a file that does not load leaves null.
  Utility::NativePicture* GetMainPicture() const { return mainPicture_.get(); }
  Utility::NativePicture* GetOverlayImage() const { return overlayPicture_.get(); }
  Utility::NativePicture* GetUnderlayPicture() const { return underlayPicture_.get(); }
  // Binds the image-name source, or loads the image file.
  void LoadMainImage();
  // Loads the main picture (dropping the disabled one) and the overlay.
  void ReloadMainImage();
  void ReloadOverlayImage();
  // Takes `name` when it resolves or names a picture source
  // ("data-source: name;"), then loads or binds and shows it.
  void SetImageFile(const std::wstring& name);
  void SetImageOverlay(const std::wstring& name);
  // The main picture becomes a copy of `picture` (none for null); nothing
  // happens for the main picture itself.
  void SetNativePicture(const Utility::NativePicture* picture);
  void SetOverlayPicture(const Utility::NativePicture* picture);
  // The background of a visual state (0..4): its file, or the default
  // toolbox file, else a blue glow of the main picture for hover and an
  // orange one for pushed and pressed.
  Utility::NativePicture* GetBackgroundPicture(uint8_t state);
  // The main picture tinted with the state's colour when colorize is on,
  // else the main picture.
  Utility::NativePicture* GetTintedPicture(uint8_t state);
  // Colorize on: the main picture tinted with the disabled colour; else the
  // disabled file; else the main picture at the disabled opacity.
  Utility::NativePicture* GetDisabledPicture();
  // The state's overlay from the overlay location; null without one.
  Utility::NativePicture* GetOverlayPicture(uint8_t state);
  // Colours 1, 2, 3, 3 of the drawing traits for states 0..3; none for 4.
  Utility::ColorARGB GetStateTint(uint8_t state);
  // Every held picture selects its size variant for `size` (by width when
  // `exact`); the backgrounds and tints derived from them go.
  virtual void SelectImageSize(int32_t size, bool exact);
  void ReleaseBackgroundPictures();
  // The peer composes its pressed, hover and normal pictures here.
  virtual void BuildStatePictures() {}
  // A picture source's picture becomes the main picture (null clears it).
  void OnImageSourceChanged(DataBinding::IDataSource* source);
  // A 32-bit unsigned source's ARGB colour becomes the background colour.
  void OnBackgroundColorSourceChanged(DataBinding::IDataSource* source);
  // The button's own colours; the roles it does not set come from the
  // enclosing elements.
  Utility::DrawingTraits* GetDrawingTraits() override;
  // Takes over `other`'s placement flags, texts, visibility, source and
  // responder names, image settings, main picture and colours, then
  // redraws: a flyout shows its chosen entry this way.
  virtual void CopyFrom(Button& other);
  // A size-to-fit button (unless its pictures fit the button) takes the
  // size of its largest picture.
  void ApplyBounds() override;
  // Makes a "badge" through the item factory as the button's child, hands
  // it its pictures, look and responder, and its boolean source (which it
  // reads at every layout of the button and ignores between them). Null when
  // no "badge" creator is registered.
  Badge* AttachBadge(const std::wstring& onName, const std::wstring& offName, uint8_t align,
                     float sizePercent, int32_t offset, const std::string& responderName,
                     DataBinding::IDataSource* source, const std::wstring* compareText);
  Badge* GetBadge() const { return badge_; }

 protected:
  // A framework image name (or a path already resolved) loaded at the
  // image resolution; null when it does not resolve or load.
  Utility::NativePicture* LoadFrameworkPicture(const std::wstring& name);
  void MakeSticky() {
    toggle_ = true;
    sticky_ = true;
  }

 private:
  // Listens to the text source that names the button's image files.
  class DynamicEntriesListener : public DataBinding::IDataListener {
   public:
    explicit DynamicEntriesListener(Button* owner) : owner_(owner) {}
    void OnDataChanged(DataBinding::IDataSource* source) override;

   private:
    Button* owner_;
  };

  void ReadImageButtonType(const std::string& text, const std::string& constrainSquare);
  void ReadImageFile(const std::string& text);
  void ReadOverlay(const std::string& text);

  DataBinding::EventClick click_;
  DataBinding::EventDoubleClick doubleClick_;
  DataBinding::EventDrag drag_;
  DataBinding::EventClickAndHold clickAndHold_;

  std::string clickResponderName_;
  std::wstring imageFile_;
  std::wstring disabledImageFile_;
  std::wstring imageOverlayFile_;
  std::array<std::wstring, kBackgroundSlots> backgroundFiles_;
  std::string underlayFile_;
  bool toggle_ = false;
  bool sticky_ = false;
  uint8_t buttonKind_ = kKindDefault;
  bool pushed_ = false;
  int16_t commandId_ = -1;
  std::string commandText_;
  std::string menuCommandKey_;
  bool embed_ = false;
  uint8_t imageCrop_ = kCropNone;
  bool compareWithText_ = false;
  bool defaultPushed_ = false;
  bool constrainSquare_ = false;
  bool retainFocus_ = false;
  const std::wstring* compareText_ = nullptr;
  uint8_t imageAlign_ = kAlignCenter;
  uint8_t overlayAlign_ = kAlignBottomCenter;
  bool backgroundImagesOn_ = true;
  bool overlayOn_ = false;
  bool overlayBackground_ = false;
  bool colorize_ = false;
  bool overlayColorize_ = false;
  bool showBorder_ = false;
  int32_t holdTime_ = -1;
  int32_t intervalTime_ = 0;
  bool dragDrop_ = false;
  int32_t imageResolution_ = 0;
  float disabledOpacity_ = 1.0f;
  uint8_t visualState_ = kStateNormal;
  uint8_t imageKind_ = kImageColorize;
  std::string imageFileLocation_;
  std::string overlayLocation_;
  DataBinding::DataSource<TVXStringUTF8>* imageFileSource_ = nullptr;
  float imageScale_ = 1.0f;
  float overlayScale_ = 1.0f;
  DynamicEntriesListener dynamicEntries_;

  void FitToPictures();
  void LayOutBadge();

  using PictureSlot = std::unique_ptr<Utility::NativePicture>;
  Badge* badge_ = nullptr;  // one of the children
  PictureSlot mainPicture_;
  PictureSlot disabledPicture_;
  PictureSlot underlayPicture_;
  PictureSlot overlayPicture_;
  std::array<PictureSlot, kBackgroundSlots> backgroundPictures_;
  std::array<bool, kBackgroundSlots> backgroundTried_{};
  std::array<PictureSlot, kBackgroundSlots> tintedPictures_;
  std::array<PictureSlot, kBackgroundSlots> overlayPictures_;
  bool overlayPicturesMade_ = false;
  std::unique_ptr<Utility::DrawingTraits> traits_;
  // Declared last, so they stop listening before the pictures go.
  DataBinding::AttributeBinding<Utility::NativePicture*, Button> imageSourceBinding_;
  DataBinding::AttributeBinding<uint32_t, Button> backgroundColorBinding_;
};

// Tests: forget the image-name sources the buttons made for names no source
// held.
void release_button_sources_for_tests();

}  // namespace Quarn::Brushwerk::Framework

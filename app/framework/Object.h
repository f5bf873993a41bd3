// The base of every user-interface object built from a layout file: a node
// of the tree that owns its children, carries the declared attributes a
// layout sets, keeps its layout lengths and flags, binds to its named data
// source, tool tip and visibility and enabled sources, and takes part in the
// framework's notifications (the modal state, main-frame resizes, the end of
// start-up).
//
// Lengths are unset (kUnsetLength) until given; the indent and spacing
// getters report unset as 0. Visibility is two flags: the current one (Show,
// Hide, the visibility source) and the layout's wish, applied by
// ApplyInitialState and again at "application-loaded". The enabled state is
// the "enabled" attribute; the enabling command key, the enabled source and
// the modal state all act through Enable and Disable. While an object that
// respects the modal state is in it (between "show-modal" and
// "close-modal"), every request to enable it is remembered instead and
// applied when the modal state ends.
//
// Notifications travel depth first, in child order, with one argument map
// that every object of the tree sees (the root sets "docked-area-changed"
// in chromeless mode). Main thread only.
#pragma once

#include <array>
#include <map>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/Attribute.h"
#include "app/framework/FrameworkObject.h"
#include "app/framework/ValueConversions.h"

namespace Quarn::Brushwerk::Framework {

using NotifyArguments = std::map<std::string, std::string>;

// The size of a "spacing" or "indent" text: "default" or "true" give both
// components the screen geometry's menu-bar height times `scale`
// (truncated); an empty text gives (unset, unset); else the text as a size.
Utility::Size ParseSpacingValue(const std::wstring& text, float scale);

class Object : public IFrameworkObject,
               public DataBinding::IDataListener,
               public Utility::IDrawingClient,
               public DataBinding::Attributable {
 public:
  using Length = Utility::UnitValue<int32_t>;

  // Anchor flags (note the different bit order of the dock flags).
  enum : uint32_t {
    kAnchorTop = 0x1,
    kAnchorLeft = 0x2,
    kAnchorBottom = 0x4,
    kAnchorRight = 0x8,
    kAnchorHCenter = 0x10,
    kAnchorVCenter = 0x20
  };
  enum : uint16_t { kDockTop = 0x1, kDockLeft = 0x2, kDockRight = 0x4, kDockBottom = 0x8 };
  // Flow kinds of the children (note: equal-vertical is 6, equal-horizontal 7).
  enum : int8_t {
    kFlowNone,
    kFlowLeftToRight,
    kFlowTopToBottom,
    kFlowCounterClockwise,
    kFlowClockwise,
    kFlowAuto,
    kFlowEqualVertical,
    kFlowEqualHorizontal,
    kFlowFill,
    kFlowRightToLeft
  };
  enum : uint8_t { kStyleMini, kStyleSmall, kStyleNormal, kStyleSizeToFit, kStyleToolbox };
  // Extern trigger flags.
  enum : uint32_t { kExternActivate = 0x1, kExternLoad = 0x2 };

  // Declares the attributes and, with a parent, becomes its last child.
  explicit Object(IFrameworkObject* parent);
  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // --- IFrameworkObject ---
  IFrameworkObject* GetParent() override { return parent_; }
  void SetParent(IFrameworkObject* parent) override { parent_ = parent; }
  std::list<IFrameworkObject*>& GetChildren() override { return children_; }
  void AddChild(IFrameworkObject* child) override { children_.push_back(child); }
  void RemoveChild(IFrameworkObject* child) override;
  void ResolveUnsetBounds() override;
  void Create() override;
  void ApplyInitialState() override;
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  int32_t GetPreferredWidth() override;
  int32_t GetPreferredHeight() override;
  int32_t GetDefaultX() override { return 0; }
  int32_t GetDefaultY() override { return 0; }
  // Places the free flowable children by the flow kind: in a row (1, 9), a
  // column (2), on a circle (3, 4), or grows this object until they fit
  // (5, see FlowChildren); the other flows are FlowChildren's.
  void LayoutChildren() override;
  // Gives the flowable children of the fill (5, 8) and weighted (6, 7)
  // flows their rectangles, then asks every child to flow its own. False
  // when a child's content did not fit; the others are flowed all the same.
  bool FlowChildren() override;
  int8_t GetFlow() override { return flow_; }
  float GetWeight() override { return weight_.GetValue(); }
  void SetWeight(float weight) override { weight_.SetValue(weight); }
  bool IsFlowable() override { return flowable_.GetValue() && IsVisible(); }
  void SetFlowable(bool flowable) override { flowable_.SetValue(flowable); }
  const std::string& GetID() override { return id_; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  void Enable() override { enabled_.SetValue(true); }
  void Disable() override { enabled_.SetValue(false); }
  bool IsEnabled() override { return enabled_.GetValue(); }
  void SetPosition(int32_t x, int32_t y) override;
  // Moves to (x, y) (an unset coordinate becomes unset); stores the given
  // width and height only when the size changes; then anchors and docks.
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  bool IsVisible() override { return visible_; }
  bool IsVisibleAtStart() override { return visibleAtStart_; }
  bool WantsKeyboardFocus() override { return keyboardFocus_.GetValue(); }
  // Adjusts `rect` to the caption by the text style; false when the caption
  // needs more width than `rect` had. Without a caption any rectangle fits.
  bool FitIntoRect(Rect& rect) override;
  Rect GetLocalBounds() override;
  Rect GetBounds() override;
  Point GetClientOrigin() override;
  std::wstring GetToolTip() override { return toolTip_.GetValue(); }
  void Relayout() override;
  void OnWindowMouseEnter() override { mouseInWindow_ = true; }
  void OnWindowMouseExit() override { mouseInWindow_ = false; }
  void OnChildRequest(int32_t) override {}
  IFrameworkObject* FindByToolTip(const std::wstring& text) override;
  float GetDefaultIndentScale() override { return 1.0f; }
  float GetDefaultSpacingScale() override { return 0.2f; }

  // --- Object's own operations ---
  // Places and stretches this object in its container (the parent's local
  // bounds, or the main display without a parent) by its anchor flags and
  // pads; nothing while its width or height is unset.
  virtual void ApplyAnchor();
  // The same against the container's edges by the dock flags: top before
  // bottom, left before right; "fill" is the container less the pads.
  virtual void ApplyDock();
  // Radial flows: counts and numbers the free flowable children, hands them
  // the radial numbers, widens the divisions to the count and sets the
  // child extent.
  virtual void PrepareRadialLayout();
  virtual void ResetState() {}
  virtual void OnDataSourceChanged(DataBinding::IDataSource*) {}
  // The extern object registered under this object's extern id switches
  // to this object's extern source (nothing when no such extern exists).
  virtual void LoadExtern();
  // Sets the bound visibility source (when there is one) to false.
  virtual void ClearVisibilitySource();
  virtual void Invalidate() {}
  // A child asks its window to fade to this opacity while inactive; objects
  // that are not windows ignore it.
  virtual void SetInactiveOpacity(float) {}
  void Notify(const std::string& name);
  virtual void OnNotify(const std::string& name, NotifyArguments& arguments);
  virtual void SetStyle(uint8_t style) { style_ = style; }
  virtual void SetFlow(int8_t flow) { flow_ = flow; }
  virtual void ApplyBounds();
  virtual bool IsAutoSizeChildren() { return autoSizeChildren_.GetValue(); }
  virtual bool IsRadialFlow() { return flow_ == kFlowCounterClockwise || flow_ == kFlowClockwise; }
  virtual double GetRadialRadius() { return childExtent_; }
  virtual int32_t GetIndentX();
  virtual int32_t GetIndentY();
  virtual int32_t GetSpacingX();
  virtual int32_t GetSpacingY();
  virtual int32_t GetNormalWidth() { return Utility::kUnsetLength; }
  virtual int32_t GetSmallWidth() { return GetNormalWidth(); }
  virtual int32_t GetToolboxWidth() { return GetNormalWidth(); }
  virtual int32_t GetNormalHeight() { return Utility::kUnsetLength; }
  virtual int32_t GetSmallHeight() { return GetNormalHeight(); }
  virtual int32_t GetToolboxHeight() { return GetNormalHeight(); }
  virtual bool HasCaption() { return !caption_.GetValue().empty(); }
  virtual Utility::Size GetCaptionSize() { return {0, 0}; }
  virtual uint32_t GetTextStyle() { return textStyle_; }
  // Replaces each flag group (horizontal, vertical, overflow) that `style`
  // has a bit of; the other groups keep theirs.
  virtual void SetTextStyle(uint32_t style);
  virtual Point GetPositionIn(IFrameworkObject* object);
  virtual std::string GetDataSourceName() { return dataSourceName_.GetValue(); }
  // The connected source: null before Create or when none was named.
  DataBinding::IDataSource* GetDataSource() override { return IDataListener::GetDataSource(); }
  virtual void SetCaption(const std::wstring& text) { caption_.SetValue(text); }
  virtual std::wstring GetCaption() { return caption_.GetValue(); }
  virtual void SetToolTip(const std::wstring& text);
  virtual TooltipControl& GetToolTipControl() { return toolTipControl_; }
  virtual uint32_t GetAnchor() { return anchor_; }
  virtual void SetAnchor(uint32_t flags) { anchor_ = flags; }
  virtual void SetDock(uint16_t flags) { dock_ = flags; }
  virtual void SetDataSourceName(const std::string& name) { dataSourceName_.SetValue(name); }
  virtual uint8_t GetDock() { return static_cast<uint8_t>(dock_ & 0xFF); }
  virtual bool IsDockedTopOrBottom() { return GetDock() == kDockTop || GetDock() == kDockBottom; }
  virtual void OnLengthSourceChanged(DataBinding::IDataSource*) {}
  virtual void OnVisibilitySourceChanged(DataBinding::IDataSource* source);
  virtual void OnEnabledSourceChanged(DataBinding::IDataSource* source);
  virtual void RefreshCaption(DataBinding::IDataSource*) { SetCaption(GetCaption()); }
  virtual void OnToolTipSourceChanged(DataBinding::IDataSource* source);
  // The parent's traits when it is a drawing client; else null.
  Utility::DrawingTraits* GetDrawingTraits() override;

  // The listener part reacts to nothing in Object; widgets bound to their
  // data source override it with OnDataSourceChanged.
  void OnDataChanged(DataBinding::IDataSource*) override {}

  // Layout state that the layout reader and the layout code fill.
  Length& X() { return x_; }
  Length& Y() { return y_; }
  Length& Width() { return width_; }
  Length& Height() { return height_; }
  Length& IndentX() { return indentX_; }
  Length& IndentY() { return indentY_; }
  Utility::Size& Spacing() { return spacing_; }
  std::array<Length, 4>& Pads() { return pads_; }
  std::array<DataBinding::AttributeBinding<int32_t, Object>, 4>& PadBindings() {
    return padBindings_;
  }
  DataBinding::AttributeBinding<bool, Object>& VisibilityBinding() { return visibilityBinding_; }
  DataBinding::AttributeBinding<bool, Object>& EnabledBinding() { return enabledBinding_; }
  const std::string& GetEnablingCommandKey() const { return enablingCommandKey_; }
  void SetEnablingCommandKey(const std::string& key) { enablingCommandKey_ = key; }
  void SetExtern(const std::string& source, const std::string& id, uint32_t triggers);
  void SetVisibleAtStart(bool visible) { visibleAtStart_ = visible; }
  void SetRespectModalState(bool respect) { respectModal_ = respect; }
  bool IsInModalState() const { return inModal_; }
  bool IsMouseInWindow() const { return mouseInWindow_; }
  uint8_t GetStyle() const { return style_; }
  int16_t GetStartAngle() const { return startAngle_; }
  int16_t GetDivisions() const { return divisions_; }
  double GetRadiusFactor() const { return radiusFactor_; }
  const std::string& GetExternId() const { return externId_; }
  const std::string& GetExternSource() const { return externSource_; }
  uint32_t GetExternTriggers() const { return externTriggers_; }
  bool IsRespectingModalState() const { return respectModal_; }

 private:
  using IFrameworkAttributeOwner = IFrameworkObject;
  template <typename T>
  using Declared = DataBinding::Attribute<T, IFrameworkAttributeOwner>;
  bool EnabledByCommandKey();
  void ContainerSize(int32_t& width, int32_t& height);
  void LayoutRadially();
  void GrowUntilChildrenFit();
  void ReadIndent(const std::wstring& text);

  std::list<IFrameworkObject*> children_;
  IFrameworkObject* parent_;
  uint32_t textStyle_ = Utility::TextAlignment::kLeft | Utility::TextAlignment::kEllipsis;
  Length x_, y_, width_, height_;
  std::array<Length, 4> pads_;  // left, right, top, bottom
  Length indentX_, indentY_;
  Utility::Size spacing_;
  uint32_t anchor_ = 0;
  uint16_t dock_ = 0;
  int8_t flow_ = 0;
  int16_t startAngle_ = 0;
  int16_t divisions_ = 1;
  double radiusFactor_ = 0.3;
  int32_t radialIndex_ = 0;
  uint8_t style_ = kStyleNormal;
  double childExtent_ = 0;
  std::string id_;
  TooltipControl toolTipControl_;
  bool visible_ = true;
  bool visibleAtStart_ = false;
  bool mouseInWindow_ = false;
  std::string enablingCommandKey_;
  std::string externSource_, externId_;
  uint32_t externTriggers_ = 0;
  std::array<DataBinding::AttributeBinding<int32_t, Object>, 4> padBindings_;
  DataBinding::AttributeBinding<bool, Object> visibilityBinding_;
  DataBinding::AttributeBinding<bool, Object> enabledBinding_;
  DataBinding::Attribute<bool, Object> enabled_;
  Declared<bool> flowable_;
  Declared<bool> keyboardFocus_;
  Declared<bool> autoSizeChildren_;
  Declared<int32_t> flowRetry_;
  Declared<float> weight_;
  DataBinding::Attribute<std::wstring, Object> caption_;
  Declared<std::wstring> toolTip_;
  Declared<std::string> dataSourceName_;
  Declared<std::string> contentSource_;
  Declared<std::string> presetId_;
  DataBinding::DataSource<bool> rememberedEnabled_;
  bool inModal_ = false;
  bool respectModal_ = true;
};

}  // namespace Quarn::Brushwerk::Framework

// The picture list of the layout files ("imagelist"): one radio-like image
// button per entry of a bound list of picture promises, laid out in
// "numCols" columns inside a group box, with a caption label above; both are
// made beside the list (children of its parent), the buttons inside the box.
//
// A scrolling list ("scrolling") shows a window of rows between two arrow
// buttons that scroll by one entry (held, they repeat); the window fits the
// height unless "numInView" fixes it. A click on an entry reaches the
// "onClick" responder with the entry button as sender (its compare text is
// the entry's key); the selection source ("data-source") shows the entry of
// its key pushed and scrolls it into view. Badges ("badge") show a layer's
// visibility on each entry. With "drag-drop", entries are reordered by
// dragging them; the new order is written into the content source.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/Object.h"
#include "app/framework/UnitValue.h"
#include "app/framework/widgets/DragDrop.h"
#include "app/framework/widgets/ImageListParts.h"

namespace Quarn::Brushwerk::Framework {

class Button;

class ImageListControl : public Object, public DragDrop::ISource, public DragDrop::ITarget {
 public:
  // The record a drag of an entry carries: 2060 bytes, host order, with the
  // type at 4, the key (512 32-bit characters, 0-terminated, zero-filled) at
  // 8 and the dropped flag at 2056; the other bytes are written as 0.
  class ImageListDragDropData : public DragDrop::IData {
   public:
    static constexpr size_t kKeyLength = 512;
    static constexpr size_t kSize = 2060;
    explicit ImageListDragDropData(uint32_t type) : type_(type) {}
    // The button's compare text, cut to 511 characters.
    ImageListDragDropData(Button* button, uint32_t type);
    size_t GetSize() const override { return kSize; }
    void WriteTo(uint8_t* buffer) const override;
    void ReadFrom(const uint8_t* buffer) override;
    uint32_t GetType() const override { return type_; }
    void MarkDropped() override { dropped_ = true; }
    bool WasDropped() const override { return dropped_; }
    const std::wstring& GetKey() const { return key_; }

   private:
    uint32_t type_;
    std::wstring key_;
    bool dropped_ = false;
  };

  explicit ImageListControl(IFrameworkObject* parent);
  ~ImageListControl() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Object's Create, then the entries' source is followed (or waited for).
  void Create() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // The selection: the entry of its key is scrolled into view.
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  // The caption is the separate label's.
  bool HasCaption() override { return false; }

  // --- drag and drop ---
  bool StartDrag(DragDrop::IData* data, const Utility::NativePicture* image) override;
  void DragFailed(DragDrop::IData* data) override { EndDrag(data); }
  bool CanAccept(DragDrop::IData* data) override { return CanAcceptDrop(data); }
  bool DragOver(const Point& point) override { return TrackDragOver(point); }
  void Drop(const Point& point, DragDrop::IData* data) override { DropEntry(point, data); }
  DragDrop::IData* CreateData() override { return CreateDropData(); }
  virtual void EndDrag(DragDrop::IData* data);
  virtual bool CanAcceptDrop(DragDrop::IData* data);
  virtual bool TrackDragOver(const Point& point);
  // Presses the arrow under the point (its hold repeat scrolls) and
  // releases the other; true when the point is over one.
  virtual bool HoverScrollArrows(const Point& point);
  virtual void DropEntry(const Point& point, DragDrop::IData* data);
  virtual DragDrop::IData* CreateDropData();
  // The entry under a point of the list; -1 outside the cells.
  int32_t IndexAt(const Point& point);
  int32_t IndexOfCell(int32_t column, int32_t row) const;
  // False, with nothing moved, for a key the list does not hold.
  bool MoveEntry(const std::wstring& key, int32_t index);
  void PlaceEntriesForDrop(int32_t s, int32_t b);
  // A drag of `button` (its drag event).
  void DragEntry(Button* button);
  int32_t GetInsertionIndex() const { return insertionIndex_; }
  bool IsDragging() const { return dragging_; }

  bool CountEntries();
  float GetSpacing();
  float GetButtonSize();
  float GetContentHeight();
  float GetRowWidth();
  void RebuildEntries();
  void PlaceChildren(int32_t height = 0);
  void PlaceEntries(int32_t s, int32_t b, int32_t h);
  void RefreshEntries();
  void UpdateScrollButtons();
  void ScrollIntoView(int32_t index);
  void ScrollBy(int32_t step);
  int32_t FindEntryByKey(const std::wstring& key);
  bool IsValidIndex(int32_t index) const;
  bool IsIndexInView(int32_t index) const;

  const std::vector<Button*>& EntryButtons() const { return entryButtons_; }
  Button* GetScrollUpButton() const { return scrollUp_; }
  Button* GetScrollDownButton() const { return scrollDown_; }
  IFrameworkObject* GetLabel() const { return label_; }
  IFrameworkObject* GetGroupBox() const { return groupBox_; }
  int32_t GetWindowSize() const { return windowSize_; }
  int32_t GetFirstVisible() const { return firstVisible_; }
  int32_t GetArrowHeight() const { return arrowHeight_; }
  int32_t GetTotalRows() const { return totalRows_; }
  float GetExtraGap() const { return extraGap_; }

  // Who answers the layer whose key an entry has, for the visibility badges;
  // the layers' owner sets it from its install function.
  using LayerSourceFinder = DataBinding::IDataSource* (*)(const std::wstring& key);
  static void SetLayerSourceFinder(LayerSourceFinder finder);

 private:
  class DynamicEntriesListener : public DataBinding::IDataListener {
   public:
    explicit DynamicEntriesListener(ImageListControl* owner) : owner_(owner) {}
    void OnDataChanged(DataBinding::IDataSource* source) override;

   private:
    ImageListControl* owner_;
  };
  // Arrow responders; a responder that goes leaves the arrows' events
  // itself, so arrows that outlive the list hold nothing dangling.
  class ScrollHandler : public DataBinding::EventResponder {
   public:
    ScrollHandler(ImageListControl* owner, int32_t step)
        : EventResponder(""), owner_(owner), step_(step) {}
    void OnClick(DataBinding::IEventSender*, DataBinding::IEventArguments*) override {
      owner_->ScrollBy(step_);
    }
    void OnClickAndHold(DataBinding::IEventSender*, DataBinding::IEventArguments*) override {
      owner_->ScrollBy(step_);
    }

   private:
    ImageListControl* owner_;
    int32_t step_;
  };

  class ButtonDragEventHandler : public DataBinding::EventResponder {
   public:
    explicit ButtonDragEventHandler(ImageListControl* owner) : EventResponder(""), owner_(owner) {}
    void OnDrag(DataBinding::IEventSender* sender, DataBinding::IEventArguments*) override;

   private:
    ImageListControl* owner_;
  };

  void EnsureLabel();
  void EnsureGroupBox();
  void EnsureScrollButtons();
  Button* MakeArrow(const char* imageFile, ScrollHandler& handler);
  void CreateEntryButtons();
  bool ResolveBindings();
  void DisposeEntryButtons();
  // Stops the hold repeat of an arrow a drag is hovering over.
  void ReleaseArrows();
  // The drag marks cleared and the entries placed without the empty slot.
  void ForgetDrag();

  std::string clickResponderName_ = "0";
  int32_t numCols_ = 0;
  int32_t rowsInView_ = 0;
  int32_t buttonSize_ = Utility::kUnsetLength;
  bool cropToCenter_ = false;
  bool cropLargestSquare_ = false;
  bool largeArrows_ = false;
  bool dragDropOn_ = false;
  int32_t spacing_ = Utility::kUnsetLength;
  bool scrolling_ = false;
  bool arrowsForward_ = false;
  bool needsFit_ = true;
  bool windowSizeSet_ = false;
  float extraGap_ = 0;
  int32_t windowSize_ = 0;
  bool badgeShown_ = false;
  uint8_t badgeAlign_ = 5;
  std::string badgeClickName_;
  int32_t holdTime_ = 500;
  int32_t intervalTime_ = 250;
  uint32_t dragType_ = 0x696C6464;  // 'ildd'
  int32_t dragSourceIndex_ = -1;
  int32_t insertionIndex_ = -1;
  bool dragging_ = false;
  // Buttons replaced while a drag runs: the dragged one is still on the
  // stack, so they go when the drag is over.
  int32_t dragDepth_ = 0;
  std::vector<Button*> retiredButtons_;
  bool upHovered_ = false, downHovered_ = false;
  int32_t totalRows_ = 0;
  int32_t entryCount_ = 0;
  int32_t labelHeight_ = 0;
  int32_t arrowHeight_ = 0;
  int32_t firstVisible_ = 0;
  DataBinding::IEventResponder* clickResponder_ = nullptr;
  DataBinding::IDataSource* selectionSource_ = nullptr;
  int32_t shownCount_ = 0;
  IFrameworkObject* label_ = nullptr;
  IFrameworkObject* groupBox_ = nullptr;
  std::vector<Button*> entryButtons_;
  Button* scrollUp_ = nullptr;
  Button* scrollDown_ = nullptr;
  ImageListParts::PromiseListSource* contentSource_ = nullptr;
  std::string contentSourceName_;
  DynamicEntriesListener entriesListener_;
  ScrollHandler scrollUpHandler_;
  ScrollHandler scrollDownHandler_;
  ButtonDragEventHandler dragHandler_;
};

}  // namespace Quarn::Brushwerk::Framework

// The picture grid of the layout files ("simpleimagelist"): one radio-like
// image button per entry of a bound list of picture promises, fitted into
// the list's own width and height, with a caption label above and a group
// box around them, both made beside the list (children of its parent).
//
// "numCols" fixes the columns; without it the columns and rows are chosen so
// that square cells fill the area. Spacing is 5 % of a cell. A click on an
// entry reaches the "onClick" responder with the entry button as sender
// (its compare text is the entry's key); the selection source ("data-source")
// shows the entry of its key pushed. No scrolling. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"
#include "app/framework/UnitValue.h"
#include "app/framework/widgets/ImageListParts.h"

namespace Quarn::Brushwerk::Framework {

class Button;

class SimpleImageListControl : public Object {
 public:
  explicit SimpleImageListControl(IFrameworkObject* parent);
  ~SimpleImageListControl() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Object's Create, then the entries' source is followed (or waited for).
  void Create() override;
  // An unset width or height keeps the last area.
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // The caption is the separate label's.
  bool HasCaption() override { return false; }

  void Rebuild();
  void ComputeGrid();
  void FitGrid();
  void FitColumns();
  void PlaceChildren();
  void PlaceEntries();

  // The attribute set every entry button is made from.
  LayoutAttributes EntryButtonAttributes() const;

  const std::vector<Button*>& EntryButtons() const { return entryButtons_; }
  IFrameworkObject* GetLabel() const { return label_; }
  IFrameworkObject* GetGroupBox() const { return groupBox_; }
  int32_t Columns() const { return numCols_; }
  int32_t Rows() const { return rows_; }
  float Spacing() const { return spacing_; }
  float ButtonSize() const { return buttonSize_; }
  float ContentWidth() const { return contentWidth_; }
  float ContentHeight() const { return contentHeight_; }
  int32_t OffsetX() const { return offsetX_; }
  int32_t OffsetY() const { return offsetY_; }
  int32_t AreaWidth() const { return width_; }
  int32_t AreaHeight() const { return height_; }

 private:
  class DynamicEntriesListener : public DataBinding::IDataListener {
   public:
    explicit DynamicEntriesListener(SimpleImageListControl* owner) : owner_(owner) {}
    void OnDataChanged(DataBinding::IDataSource* source) override;

   private:
    SimpleImageListControl* owner_;
  };

  static constexpr float kUnsetFloat = float(Utility::kUnsetLength);

  void EnsureLabel();
  void EnsureGroupBox();
  void CreateEntryButtons();
  void ShowEntries();
  bool ResolveBindings();
  void DisposeEntryButtons();

  std::string clickResponderName_ = "0";
  bool cropToCenter_ = false;
  bool cropLargestSquare_ = false;
  int32_t numCols_ = Utility::kUnsetLength;
  // "numCols" as the layout gave it; the automatic grid chooses numCols_.
  int32_t fixedColumns_ = Utility::kUnsetLength;
  bool colorize_ = false;
  int32_t rows_ = Utility::kUnsetLength;
  float spacing_ = kUnsetFloat;
  float buttonSize_ = kUnsetFloat;
  float contentWidth_ = kUnsetFloat;
  float contentHeight_ = kUnsetFloat;
  int32_t labelHeight_ = Utility::kUnsetLength;
  int32_t offsetX_ = 0;
  int32_t offsetY_ = 0;
  int32_t entryCount_ = Utility::kUnsetLength;
  int32_t width_ = Utility::kUnsetLength;
  int32_t height_ = Utility::kUnsetLength;
  std::string contentSourceName_;
  DataBinding::IEventResponder* clickResponder_ = nullptr;
  DataBinding::IDataSource* selectionSource_ = nullptr;
  IFrameworkObject* label_ = nullptr;
  IFrameworkObject* groupBox_ = nullptr;
  std::vector<Button*> entryButtons_;
  ImageListParts::PromiseListSource* contentSource_ = nullptr;
  DynamicEntriesListener entriesListener_;
};

}  // namespace Quarn::Brushwerk::Framework

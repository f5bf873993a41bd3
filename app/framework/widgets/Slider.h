// The slider of the layout tag "slider": a horizontal track that shows and
// changes one 16.16 value of a bound 32-bit source, with an optional caption
// line above the track, two optional tick captions below it, optional tick
// marks and an optional small number field to its right that follows the
// value and drives it in turn.
//
// Three forms of one value: the bound source and the field's own unnamed
// source hold 16.16 fixed point; the native track holds thousandths of the
// natural value; "min", "max" and "step" are natural values. A source of any
// other type is ignored (never shown, never written).
//
// This class keeps the arithmetic; its platform peer builds the native
// track and only forwards: ReadBoundValue when the bound source changes
// (with "discrete" the value snaps to whole multiples of "step", counted
// from 0, and the snapped value is written back), TrackTo on each tracking
// step of the thumb, TickCount when it makes the track. The five rectangles
// are in the slider's own coordinates.
//
// Two faults of the plain arithmetic are mended: showing a value in the
// number field never copies it back into the bound source (only values the
// user typed there are copied), and a step below a thousandth gives neither
// ticks nor snapping. Negative values round to the nearest 16.16 and
// thousandth, like positive ones. Main thread only; notifications are
// synchronous and re-enter (a snapped write-back runs ReadBoundValue again,
// which then finds the value snapped).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"
#include "app/framework/widgets/Label.h"
#include "app/framework/widgets/MaskedEdit.h"
#include "app/framework/widgets/SliderValueTypes.h"

namespace Quarn::Brushwerk::Framework {

class Slider : public Object {
 public:
  // The preferred size in every style but size-to-fit (the peer's normal
  // width and height).
  static constexpr int32_t kNormalWidth = 140;
  static constexpr int32_t kNormalHeight = 36;
  static constexpr int32_t kRowHeight = 18;
  static constexpr int32_t kEditWidth = 32;
  // The track gives up this much width to the number field and its gap.
  static constexpr int32_t kEditAllowance = 40;

  // What the track and the number field show for one bound value.
  struct Shown {
    int32_t thousandths = 0;
    float natural = 0;
  };

  explicit Slider(IFrameworkObject* parent);
  ~Slider() override;

  // --- Object ---
  // Object's reader, with a "min", "max" or "step" text that is no number
  // logged and left at its default rather than failing the layout; then,
  // with "edit", the number field is made and its formatter reads the
  // slider's own element (the field has none).
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // The caption is the caption label's, so no caption area is reserved.
  bool HasCaption() override { return false; }
  void OnEnabledSourceChanged(DataBinding::IDataSource* source) override;

  // --- the slider's own operations ---
  // The caption label, the tick caption labels (only for texts not empty)
  // and, with "edit", the number field, placed and created; the field then
  // shows and edits the field's source. Called by the peer's Create once
  // its track exists.
  virtual void CreateChildren();
  // Shows a natural value in the number field (nothing without "edit").
  virtual void SetEditValue(float natural);
  virtual Rect GetTrackRect() = 0;
  virtual Rect GetEditRect() = 0;
  virtual Rect GetCaptionRect() = 0;
  virtual Rect GetStartTickCaptionRect() = 0;
  virtual Rect GetEndTickCaptionRect() = 0;

  // The number field, made on first use while "edit" is on; null otherwise.
  MaskedEdit* GetOrCreateEdit();

  // The rectangles of a slider of this size by its attributes, for the
  // peer's rectangle operations.
  Rect CaptionRectFor(int32_t width, int32_t height);
  Rect TrackRectFor(int32_t width, int32_t height);
  Rect EditRectFor(int32_t width, int32_t height);
  Rect StartTickCaptionRectFor(int32_t width, int32_t height);
  Rect EndTickCaptionRectFor(int32_t width, int32_t height);

  // Native track range and tick marks: min and max in thousandths
  // (truncated); max / step + 1 marks with "ticks" (not counting from
  // "min"), none without or when the step is not above 0.
  int32_t TrackMinimum();
  int32_t TrackMaximum();
  uint16_t TickCount();
  // The value the bound source shows, snapped with "discrete" (and the
  // snapped value written back to the source); nothing for a source that
  // is no 32-bit source.
  std::optional<Shown> ReadBoundValue(DataBinding::IDataSource* source);
  // One tracking step of the thumb at `thousandths`: the number field
  // shows it and the bound source (when it is a 32-bit source) takes it.
  void TrackTo(int32_t thousandths);

  static int32_t FixedToThousandths(int32_t fixed);
  static int32_t NaturalToFixed(double natural);
  // `thousandths` to the nearest multiple of `step` thousandths (halves away
  // from zero); unchanged when `step` is not above 0.
  static int32_t SnapThousandths(int32_t thousandths, int32_t step);

  bool HasEdit() { return edit_.GetValue(); }
  bool IsDiscrete() { return discrete_.GetValue(); }
  bool HasTicks() { return ticks_.GetValue(); }
  double GetMinimum() { return min_.GetValue(); }
  double GetMaximum() { return max_.GetValue(); }
  double GetStep() { return step_.GetValue(); }
  ThumbOrientation GetThumb() { return thumb_.GetValue(); }
  Label* GetCaptionLabel() { return captionLabel_; }
  Label* GetStartTickCaptionLabel() { return startTickLabel_; }
  Label* GetEndTickCaptionLabel() { return endTickLabel_; }
  MaskedEdit* GetEdit() { return editField_; }
  DataBinding::DataSource<int32_t>& GetEditValueSource() { return editValue_; }

 private:
  class EditChangedHandler : public DataBinding::IDataListener {
   public:
    explicit EditChangedHandler(Slider* owner) : owner_(owner) {}
    void OnDataChanged(DataBinding::IDataSource* source) override;

   private:
    Slider* owner_;
  };

  template <typename T>
  using Declared = DataBinding::Attribute<T, IFrameworkObject>;

  bool HasTickCaption();
  Label* MakeLabel(const std::wstring& text, const Rect& rect);

  Declared<bool> edit_;
  Declared<bool> live_;
  Declared<bool> discrete_;
  Declared<bool> ticks_;
  Declared<double> min_;
  Declared<double> max_;
  Declared<double> step_;
  Declared<ThumbOrientation> thumb_;
  Declared<std::wstring> startTickCaption_;
  Declared<std::wstring> endTickCaption_;
  Label* captionLabel_ = nullptr;
  Label* startTickLabel_ = nullptr;
  Label* endTickLabel_ = nullptr;
  MaskedEdit* editField_ = nullptr;
  DataBinding::DataSource<int32_t> editValue_;
  EditChangedHandler editChanged_;
  // Set while the slider itself writes the field's source, whose changes
  // are then not the user's.
  bool showingEditValue_ = false;
};

}  // namespace Quarn::Brushwerk::Framework

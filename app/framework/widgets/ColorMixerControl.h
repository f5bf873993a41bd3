// The view of the mixer pad in the layout files ("colormixer"): the pad is
// the application's one 1600 x 1600 scratch surface on which the mixer
// tools mix paint. The control holds no pixels and paints nothing itself:
// it hands mouse strokes, already in pad coordinates, to the pad, and when
// its bound boolean source turns true it asks the pad for the changed
// rectangle and has the peer copy that part (UpdateRect) and redraw.
//
// The pad lives above this layer, so the control reaches it through the
// operations the colour area installs (SetMixerPadOperations); without
// them the control shows an empty view and its forwards answer 1, the pad's
// "not applicable".
//
// The peer keeps the visible size and the pad point shown at the control's
// left and top edge (the origin), which centres the view on pad point
// (800, 800); UpdateVisibleSize does that arithmetic. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

// What the mixer control and its peer need of the mixer pad; every member
// may be null.
struct MixerPadOperations {
  // Makes the pad, and reads its files the first time.
  void (*ensure_loaded)() = nullptr;
  // Pad coordinates (y up); n indexes the tool's stroke state. 1 handled or
  // not applicable, 0 when a tool step failed.
  int32_t (*mouse_down)(int32_t x, int32_t y, int32_t n) = nullptr;
  int32_t (*mouse_drag)(int32_t x, int32_t y, int32_t n) = nullptr;
  int32_t (*mouse_up)(int32_t x, int32_t y, int32_t n) = nullptr;
  // The changed rectangle as {x, y, width, height}; clears the pad's
  // "mixer-needs-update".
  void (*take_changed_rect)(int32_t rect[4]) = nullptr;
  // The pad's pixels (alpha 24-31, red, green, blue; rows of `width`
  // words), null while there is no pad.
  const uint32_t* (*pixels)(int32_t* width, int32_t* height) = nullptr;
  // The cursor id of the current mixer tool (0 for none).
  int32_t (*tool_cursor)() = nullptr;
  // Stores the pad's background colour.
  void (*set_background)(uint32_t colour) = nullptr;
};

// The operations in use (all null until installed); installing null clears
// them.
void SetMixerPadOperations(const MixerPadOperations* operations);
const MixerPadOperations& GetMixerPadOperations();

class ColorMixerControl : public Object {
 public:
  static constexpr int32_t kPadSize = 1600;

  explicit ColorMixerControl(IFrameworkObject* parent) : Object(parent) {}

  void Create() override;
  int32_t GetNormalWidth() override { return 100; }
  int32_t GetNormalHeight() override { return 100; }
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  virtual void RefreshAppearance() {}

  // Provided by the peer: copies a rectangle (control coordinates) of the
  // pad's pixels into its view image.
  virtual void UpdateRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;

  // The pad's answers, unchanged.
  int32_t MixerMouseDown(int32_t x, int32_t y, int32_t n);
  int32_t MixerMouseDrag(int32_t x, int32_t y, int32_t n);
  int32_t MixerMouseUp(int32_t x, int32_t y, int32_t n);

  // The pad origin of a visible length: (1600 - length) / 2 rounded half
  // up, never below 0, so a control larger than the pad reads from its
  // first row and column.
  static int32_t OriginFor(int32_t length);
  // Takes a new visible size and its origins; true when it changed.
  bool UpdateVisibleSize(int32_t width, int32_t height);

  int32_t GetVisibleWidth() const { return visibleWidth_; }
  int32_t GetVisibleHeight() const { return visibleHeight_; }
  int32_t GetOriginX() const { return originX_; }
  int32_t GetOriginY() const { return originY_; }

 private:
  int32_t visibleWidth_ = -1;
  int32_t visibleHeight_ = -1;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
};

}  // namespace Quarn::Brushwerk::Framework

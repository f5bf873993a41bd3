// The one-line text record of the palettes' number and text fields: the
// text (system encoding, at most 255 bytes), a selection, an active flag
// and a destination and view rectangle in the palette window. Text is
// centred in the view and drawn in the palettes' label font; an inactive
// record shows its selection as an outline only, so the user still sees
// what a key would replace once the field is clicked again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/qd.h"
#include "platform/toolbox/surface.h"

class PaletteTextEdit {
 public:
  static constexpr size_t kMaxLength = 255;

  // The text, selection 0..0.
  void set_text(const std::string& text);
  const std::string& text() const { return text_; }
  void select(int32_t start, int32_t end);
  void select_all() { select(0, static_cast<int32_t>(text_.size())); }
  int32_t selection_start() const { return start_; }
  int32_t selection_end() const { return end_; }
  void set_active(bool active) { active_ = active; }
  bool active() const { return active_; }

  // A typed character (the low byte of a key's message): printable bytes
  // replace the selection, Backspace (8) and forward delete (0x7F) remove
  // it or the byte before or after the caret, the left and right arrows
  // (0x1C, 0x1D) move the caret. Anything else is ignored.
  void key(uint8_t character);
  // Puts the caret at the character boundary nearest `h` (window
  // coordinates).
  void click(int32_t h);
  // The offset from the view's left edge where the text starts.
  int32_t text_left() const;
  // Draws the text (and the selection or caret when active) into a buffer
  // whose top-left pixel shows window point (origin_left, origin_top).
  void draw(bw::platform::Surface* buffer, int32_t origin_left, int32_t origin_top,
            uint32_t colour) const;

  // The line height of the label font the text is drawn in.
  static int16_t line_height();
  // Moves both rectangles; grows the chosen edges.
  void offset(int16_t dh, int16_t dv);

  QDRect dest{};
  QDRect view{};

 private:
  int32_t width_of(size_t length) const;
  std::string text_;
  int32_t start_ = 0;
  int32_t end_ = 0;
  bool active_ = false;
};

// The transform tool's numeric dialogs: the rotation (dialog 42, an angle
// in degrees in item 3) and the scale (dialog 96, horizontal and vertical
// percentages in items 3 and 4, keep-proportions check box 5). Each value
// typed is previewed on the quad from the corners it had when the dialog
// opened; Cancel puts those corners back.
//
// The sessions hold the item logic; run_rotate_dialog and
// run_scale_dialog run the dialogs live through the platform's modal
// runner, which reports every change of a field (typing, or the arrow keys
// stepping it by 0.1) so that each is previewed at once. The scale dialog's
// OK is dimmed while a field holds no percentage in range.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace bw::platform {
struct ModalDialog;
}

// On the current transform tool while it can transform its target (else
// false, nothing changes): from the saved start corners, rotates by
// `radians` about the reference point, or scales each corner's distance
// to it by (h, v) without rounding; the transformation becomes pending and
// the preview is rendered.
bool preview_rotation(double radians);
bool preview_scale(double h, double v);

class RotateDialogSession {
 public:
  // Saves the quad's corners as the start of every preview.
  RotateDialogSession();
  // Item 3's text changed: a number in [-360, 360] is brought into
  // (-180, 180] and previewed when it differs from the last one; anything
  // else is ignored.
  void Typed(const std::string& text);
  // OK: the field's value once more; the dialog closes either way.
  void Confirm(const std::string& text);
  void Cancel();
  double last() const { return last_; }

 private:
  double last_ = 0;
};

class ScaleDialogSession {
 public:
  ScaleDialogSession();
  // Item 3 (horizontal) or 4 (vertical) changed. A percentage in [0.1,
  // 1000] is previewed; with keep proportions the other field takes the
  // same text, written to *other_text (with one decimal).
  void Typed(int item, const std::string& text, std::string* other_text);
  void ToggleProportional() { proportional_ = !proportional_; }
  bool proportional() const { return proportional_; }
  // OK closes only when both fields hold a percentage in range.
  bool Confirm(const std::string& horizontal, const std::string& vertical) const;
  // The two fields as they stand, previewed unless they are what was.
  void Apply(const std::string& horizontal, const std::string& vertical);
  void Cancel();
  double h() const { return h_; }
  double v() const { return v_; }

 private:
  bool proportional_ = true;
  double h_ = 1, v_ = 1;
};

// Dialog 42's items (OK, Cancel, the angle field 3 with its label) placed
// as the transform tool shows them; the canvas rotation's dialog shows the
// same ones and differs only in what OK does.
inline constexpr int16_t kRotateDialogAngleItem = 3;
void make_rotate_dialog(bw::platform::ModalDialog& dialog);

// "MenuOrientation|RotateDlg" and "MenuOrientation|ScaleDlg": the mode
// becomes rotate or scale and the dialog runs; nothing without a current
// transform tool.
void run_rotate_dialog();
void run_scale_dialog();

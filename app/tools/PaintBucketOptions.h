// The paint bucket's options dialog (dialog 121): the mask threshold of the
// threshold fill (a slider of 0 to 100 %), and the lock-out colour with its
// switch (a swatch, a button that takes the current colour and a check
// box). OK stores them and records the threshold; Cancel changes nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace Quarn::Brushwerk::Tools {

// The dialog's items.
enum : int16_t {
  kFillOptionsOk = 1,
  kFillOptionsCancel = 2,
  kFillOptionsThreshold = 3,  // slider, 16.16 0 .. 1.0
  kFillOptionsSwatch = 4,     // the lock-out colour
  kFillOptionsTakeColour = 5,
  kFillOptionsLockOut = 6,  // check box
};
inline constexpr int16_t kFillOptionsDialog = 121;
// The slider's step: 1/100.
inline constexpr int32_t kFillOptionsThresholdStep = 655;

// The dialog's values while it is up.
class PaintBucketOptionsDialog {
 public:
  // Starts from the paint bucket's current lock-out colour, switch and
  // threshold.
  PaintBucketOptionsDialog();

  // A click on an item: 5 takes the current colour as the lock-out colour
  // and turns the switch on; 6 toggles the switch.
  void hit(int16_t item);
  // The slider moved (held to 0 .. 1.0).
  void set_threshold(int32_t value);
  // OK: the values into the paint bucket and a "mask_threshold_slider"
  // record of the threshold.
  void confirm() const;

  bool lock_out() const { return lock_out_; }
  uint32_t lock_out_colour() const { return colour_; }
  int32_t threshold() const { return threshold_; }

 private:
  bool lock_out_ = false;
  uint32_t colour_ = 0;
  int32_t threshold_ = 0;
};

// Runs the dialog modally (menus off while it is up). True when it was
// confirmed.
bool run_fill_options_dialog();

}  // namespace Quarn::Brushwerk::Tools

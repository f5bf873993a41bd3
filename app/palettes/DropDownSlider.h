// The strip that a numeric palette field's arrow opens: the shared
// drop-down window (app/palettes/DropDownList.h) shrunk to 100 x 12 pixels
// under the field, holding the field's legacy slider
// (app/controls/LegacySlider.h). The user drags the slider while the press
// that opened it is still down, or clicks it later, or steps it with the
// arrow keys; a drag or click runs the field's command when it ends, a key
// only calls the slider's change procedure.
//
// The slider draws into a port of the strip's size, copied into the
// window's pixels. The field owns the control and the slider record and
// destroys the control first. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/palettes/DropDownList.h"
#include "app/services/LegacyPort.h"

struct LegacySlider;
class edit_text_object;

namespace palettes {

class CDropDownSliderControl : public CSelectorWindow {
 public:
  static constexpr int16_t kStripWidth = 100;
  static constexpr int16_t kStripHeight = 12;

  // Neither is owned; `field` may be null.
  CDropDownSliderControl(LegacySlider* slider, edit_text_object* field);
  // Leaves the shared window to nobody when it still shows this strip.
  ~CDropDownSliderControl() override;

  // Draws the slider from its bound value.
  void Draw(int unused) override;
  // Tracks the mouse on the slider from the event's (global) point until
  // release, then runs the field's command.
  void Click(const bw::platform::EventRecord& event) override;
  // Right and up arrows add the step (up to the maximum), left and down
  // take it away (down to the minimum); the slider is redrawn and its
  // change procedure called. Any other key is not handled.
  bool HandleKey(const bw::platform::EventRecord& event) override;

  // Opens the strip with its top-left at global (h, v), moved inside the
  // display. While the press that opened it is still down the slider
  // follows it from its own top-left until release, the command runs and
  // the strip closes; else the strip stays open for a later click.
  void Open(int32_t v, int32_t h);

  bool is_showing() const;
  LegacySlider* slider() const { return slider_; }

 private:
  void run_field_command();
  void present();

  LegacySlider* slider_;
  edit_text_object* field_;
  LegacyPort port_{kStripWidth, kStripHeight};
};

}  // namespace palettes

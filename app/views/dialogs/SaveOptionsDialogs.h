// The GIF and JPEG options dialogs (194 and 196) that Save As runs before
// those files are written, each with a live preview: the GIF one shows the
// picture as the chosen palette maps it, the JPEG one as it comes back
// after being coded with the chosen quality and smoothing. OK stores the
// options in the shared save settings (GifFiles.h, JpegFiles.h), which
// live for the run; Cancel leaves them as they were.
//
// Each dialog is a model the item hits drive (GifOptionsDialog,
// JpegOptionsDialog), shown through a numbered dialog whose sliders are
// legacy sliders and whose preview is a user item drawn by the one preview
// control of its kind (SavePreviewCtrls.h: GIF item 3, JPEG item 15),
// which a press in it pans.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/formats/gif/GifFiles.h"
#include "app/formats/jpeg/JpegFiles.h"

class canvas;
struct LegacyPort;
struct LegacySlider;

inline constexpr int16_t kGifOptionsDialog = 194;
inline constexpr int16_t kJpegOptionsDialog = 196;

// What the dialogs answer: OK stored the options, cancelled, or the dialog
// could not be loaded (the save goes on with the settings as they stand).
inline constexpr int16_t kOptionsOk = 0;
inline constexpr int16_t kOptionsCancelled = 1;
inline constexpr int16_t kOptionsNoDialog = 2;

enum : int16_t {
  kGifItemPreview = 3,
  kGifItemColoursFirst = 4,  // 4-10: 2 to 8 bits; 11: the colour set
  kGifItemColourSet = 11,
  kGifItemNearest = 12,
  kGifItemDither = 13,
  kGifItemTransparency = 14,
  kGifItemGrey = 15,
  kGifItemBackground = 16,
  kGifItemThreshold = 17,
  kGifItemInterlace = 18,
  kGifItemNcsa = 19,
  kGifItemCern = 20,
  kGifItemClientSide = 21,
  kGifItemDelayLabel = 22,
  kGifItemDelay = 23,
  kGifItemDisposalFirst = 25,  // 25-28: disposal methods 0-3
  kGifItemLoop = 29,
  kGifItemLoopCount = 30,
  kGifItemLoopLabel = 31,
  kGifItemAnimationLabel = 37,
  kGifItemLoopNote = 38,
};

enum : int16_t {
  kJpegItemPresetFirst = 3,  // 3-6: the presets of kJpegPresetQualities
  kJpegItemQuality = 7,
  kJpegItemSmoothing = 8,
  kJpegItemProgressive = 9,
  kJpegItemNcsa = 10,
  kJpegItemCern = 11,
  kJpegItemClientSide = 12,
  kJpegItemPreview = 15,
};

// The threshold slider runs to 65535, not 65536: at 65536 the threshold's
// top byte would wrap to 0 and become the lowest threshold instead of the
// highest.
inline constexpr int32_t kGifThresholdSliderMaximum = 65535;
// The slider value of a threshold and the threshold of a slider value
// (never 0: the lowest threshold is 0x01000000).
int32_t gif_threshold_slider_value(uint32_t threshold);
uint32_t gif_threshold_from_slider(int32_t value);

// The still GIF dialog, or the animation's (with the delay, disposal and
// loop, the preview always shown and the transparency always offered).
class GifOptionsDialog {
 public:
  GifOptionsDialog(canvas* document, const GifSaveOptions& options, bool animation);

  // A hit on a radio, check box or the threshold slider (at its value).
  void hit(int16_t item);
  void set_threshold_slider(int32_t value);
  // The texts of the delay and loop-count fields.
  void set_delay_text(const std::string& text) { delay_text_ = text; }
  void set_loop_text(const std::string& text) { loop_text_ = text; }
  // OK: the options to store, or false with `*bad_item` the field whose
  // number is not 0-32767 (the dialog stays up).
  bool confirm(GifSaveOptions* out, int16_t* bad_item) const;

  bool checked(int16_t item) const;
  bool enabled(int16_t item) const;
  int32_t threshold_slider() const { return threshold_slider_; }
  bool has_preview() const { return has_preview_; }
  bool animation() const { return animation_; }
  const GifSaveOptions& options() const { return options_; }
  const std::string& delay_text() const { return delay_text_; }
  const std::string& loop_text() const { return loop_text_; }

  // What the preview maps with: the current choices, the transparency as
  // the file would get it, histogram bits 5.
  GifPreviewSettings preview_settings() const;

 private:
  // The transparency as the file would get it: only with a selection in
  // the still dialog.
  bool transparency_effective() const;
  canvas* document_;
  GifSaveOptions options_;
  bool animation_;
  bool has_selection_;
  bool has_preview_;
  int32_t threshold_slider_;
  std::string delay_text_, loop_text_;
};

class JpegOptionsDialog {
 public:
  JpegOptionsDialog(canvas* document, const JpegSaveOptions& options);

  // A preset, the progressive box or an image map.
  void hit(int16_t item);
  // A slider moved to `value` (0-65536, as 16.16 fractions).
  void set_quality_slider(int32_t value);
  void set_smoothing_slider(int32_t value);
  // OK: the slider values back as fractions, the boxes as they stand.
  JpegSaveOptions confirm() const;

  int16_t preset() const { return preset_; }
  bool checked(int16_t item) const;
  int32_t quality_slider() const { return quality_slider_; }
  int32_t smoothing_slider() const { return smoothing_slider_; }

 private:
  canvas* document_;
  JpegSaveOptions options_;
  int32_t quality_slider_;
  int32_t smoothing_slider_;
  int16_t preset_;
};

// The dialogs over the shared settings: kOptionsOk, kOptionsCancelled (also
// with no document or when a slider cannot be made, after alert 11 for the
// JPEG one) or kOptionsNoDialog.
int16_t run_gif_options_dialog(canvas* document, GifSaveOptions& options);
// The animation's: true when OK stored everything.
bool run_gif_animation_options_dialog(canvas* document, GifSaveOptions& options);
int16_t run_jpeg_options_dialog(canvas* document, JpegSaveOptions& options);

// Gives the GIF and JPEG formats their options dialogs for Save As (the
// JPEG one only while "LegacyNavigationUI" is on: else the save panel
// chooses its quality), and a movie's animated GIF its animation dialog.
void install_save_options_dialogs();

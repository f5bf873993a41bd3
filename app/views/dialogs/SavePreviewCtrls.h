// The previews of the GIF and JPEG options dialogs (SaveOptionsDialogs.h):
// the document as the save would write it, shown and panned through
// CPreviewCtrl. The GIF control maps the picture to the palette its
// options build; the JPEG control codes it with its quality and smoothing
// and decodes it again, so the artefacts show.
//
// They live here, beside the dialogs, rather than with the older palettes:
// the dialogs sit below the palettes and the previews use the formats'
// mappers, so this is the one place both reach without an upward include.
//
// One instance of each lives for the run (gif_preview_ctrl,
// jpeg_preview_ctrl); a dialog binds it to its preview item and to the
// document each time it opens and releases the preview when it closes.
//
// The preview is kept as the mapped pixels of the whole picture (0x00RRGGBB,
// rows of the picture's width) rather than as a picture of its own: it is
// only ever drawn, so a plain buffer serves and needs no compositing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/views/dialogs/PreviewCtrl.h"

class canvas;

class IGIFPreviewCtrl : public virtual IPreviewCtrl {
 public:
  ~IGIFPreviewCtrl() override = default;
};

class IJPEGPreviewCtrl : public virtual IPreviewCtrl {
 public:
  ~IJPEGPreviewCtrl() override = default;
};

// What the two controls share (one copy of it, in between CPreviewCtrl and
// them): the source document and its mapped pixels.
class CSavePreviewCtrl : public CPreviewCtrl {
 public:
  // Releases the preview, then the document.
  ~CSavePreviewCtrl() override;

  // Shows `document` (taking a reference of its own; null shows nothing)
  // centred in the view. The preview stays empty until SetPreviewOptions.
  void SetDocument(canvas* document);
  canvas* document() const { return document_; }

  // Drops the mapped pixels (the view then shows white).
  virtual void ReleasePreview();
  bool has_preview() const { return !preview_.empty(); }
  // The mapped pixel at (x, y) of the picture; 0xFFFFFFFF outside it or
  // without a preview.
  uint32_t preview_pixel(int32_t x, int32_t y) const;
  const std::vector<uint32_t>& preview_pixels() const { return preview_; }
  // The mapped document (its width x height pixels); anything else leaves
  // the preview empty.
  void SetPreviewPixels(std::vector<uint32_t> pixels);

  // Copies the rows of `source` (picture coordinates) onto `destination`
  // of the port, each through MatchRow; nothing without a preview.
  void DrawPreviewRows(LegacyPort& port, const QDRect& source, const QDRect& destination);
  void DrawPicture(LegacyPort& port, const QDRect& source, const QDRect& destination) override;

  // Called after each drawing with the rectangle drawn, so that a dialog
  // whose port is not its window's pixels can show a pan while it goes on
  // (null: nothing).
  using DrawnHook = std::function<void(const QDRect& destination)>;
  void SetDrawnHook(DrawnHook hook) { drawn_ = std::move(hook); }

  // The document let go, the preview dropped and the dialog item and hook
  // forgotten (a dialog's end, tests).
  void Reset();

 protected:
  // A row on its way to the port (0x00RRGGBB words), changed in place; the
  // plain preview shows its pixels as they are.
  virtual void MatchRow(uint32_t* row, int32_t count);

 private:
  DrawnHook drawn_;
  canvas* document_ = nullptr;
  std::vector<uint32_t> preview_;
};

class CGIFPreviewCtrl : public CSavePreviewCtrl, public virtual IGIFPreviewCtrl {
 public:
  ~CGIFPreviewCtrl() override = default;

  // Stores the options and maps the whole document with them: the palette
  // the save would build (2^bits colours, or the colour set), nearest or
  // dithered, the transparent pixels (selection byte at least the
  // threshold) as a grid of the transparent colour. A palette that cannot
  // be made leaves the preview empty. With a colour set of two colours or
  // more making the palette, colour_bits() becomes the bits of its size.
  void SetPreviewOptions(int16_t bits, bool use_colour_set, int16_t histogram_bits, bool dither,
                         bool transparency, bool grey_transparent_colour, uint32_t threshold);

  int16_t colour_bits() const { return colour_bits_; }
  bool use_colour_set() const { return use_colour_set_; }
  bool dither() const { return dither_; }
  bool transparency() const { return transparency_; }
  bool grey_transparent_colour() const { return grey_transparent_colour_; }
  uint32_t transparency_threshold() const { return transparency_threshold_; }
  int16_t histogram_bits() const { return histogram_bits_; }

 private:
  int16_t colour_bits_ = 8;
  bool use_colour_set_ = false;
  bool dither_ = false;
  bool transparency_ = false;
  bool grey_transparent_colour_ = true;
  uint32_t transparency_threshold_ = 0x01000000u;
  int16_t histogram_bits_ = 5;
};

// The JPEG preview codes in memory (jpeg_round_trip_rows): no temporary file
// is written, so the control keeps no path of one.
//
// What it shows is matched to the display as the decoded file would be: by
// the colour state a read of that file carries, the document's profile (its
// effective one, the default RGB profile while untagged, as the save embeds
// it) with proofing off. An unmanaged document's preview is shown as it is,
// like the document.
class CJPEGPreviewCtrl : public CSavePreviewCtrl, public virtual IJPEGPreviewCtrl {
 public:
  ~CJPEGPreviewCtrl() override;

  // Stores the quality and smoothing (0 to 1) and recomputes the preview
  // (refresh_jpeg_preview).
  void SetPreviewOptions(float quality, float smoothing);

  float quality() const { return quality_; }
  float smoothing() const { return smoothing_; }

  // Drops the pixels and their colour state.
  void ReleasePreview() override;
  // The preview's colour state, as the colour services take it: a canvas
  // holding only its colour management (no planes). Null without a preview,
  // or when the document has no colour state or colour management is not in
  // this process.
  canvas* preview_colour_state() const { return colour_state_.get(); }
  // The decoded picture's colour state: the document's, proofing and the
  // default-profile flag off. Kept only while there is a preview.
  void TakeColourState(const canvas* document);

 protected:
  void MatchRow(uint32_t* row, int32_t count) override;

 private:
  struct ColourStateDeleter {
    void operator()(canvas* c) const;
  };
  std::unique_ptr<canvas, ColourStateDeleter> colour_state_;
  float quality_ = 0.65f;
  float smoothing_ = 0.0f;
};

// The document as the JPEG save settings with the control's quality and
// smoothing would store it, decoded again; a preview that cannot be coded
// stays empty.
void refresh_jpeg_preview(CJPEGPreviewCtrl& control);

// The instances the options dialogs bind.
CGIFPreviewCtrl& gif_preview_ctrl();
CJPEGPreviewCtrl& jpeg_preview_ctrl();
void reset_save_preview_ctrls_for_tests();

// The transparency a save with alpha writes, one rule for every writer that
// can hold it: the layers' transparency when the document has layers over
// plain paper (what an opened PNG or PSD file's alpha became), else its
// first mask channel (what an opened TIFF, Targa or GIF file's alpha
// became). So a file's alpha survives whichever format it is opened from
// and saved to. A canvas that holds a picture of its own (an opened photo,
// strokes on it) is part of what is saved: layers over it save opaque.
//
// Main thread only; the rows go through the document's compositing caches.
#pragma once

#include <cstdint>
#include <memory>

#include "app/services/Status.h"

class CompositeRows;
class canvas;
struct TilePicture;

class SavedTransparency {
 public:
  // Without `with_alpha`, or for a document with neither layers nor a mask
  // channel, there is no transparency to write.
  SavedTransparency(canvas* document, bool with_alpha);
  ~SavedTransparency();
  SavedTransparency(const SavedTransparency&) = delete;
  SavedTransparency& operator=(const SavedTransparency&) = delete;

  bool present() const { return from_layers_ || mask_ != nullptr; }

  // `count` pixels of the composite's row y from column 0. With
  // transparency its top bytes hold it as a layer's do, 255 - alpha; the
  // colour under it is the layers' alone when it comes from them. Without,
  // it is the opaque composite. Rows asked for in order down the picture
  // are read a band at a time where they can be.
  void Row(int16_t y, int16_t count, uint32_t* row) const;

 private:
  canvas* document_;
  bool from_layers_ = false;
  TilePicture* mask_ = nullptr;
  // The channel's bytes are the alpha itself (view_masked 0), not 255 - it.
  bool mask_is_amount_ = true;
  // The rows, made for the count asked (again when another is asked).
  mutable std::unique_ptr<CompositeRows> rows_;
  mutable int16_t rows_count_ = 0;
};

// For the readers whose files hold one alpha a pixel: a new mask channel of
// the alpha, 255 minus the top bytes the reader left in the canvas's
// pixels. Message 11 when it cannot be made, the picture released unless
// it is the reused canvas.
Status add_alpha_channel_from_top_bytes(canvas* c, bool reuse_canvas);

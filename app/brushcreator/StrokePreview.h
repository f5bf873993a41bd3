// A brush preview: a recorded stroke ('STRK' resource) played with the
// current brush variant into a small private document, exactly as strokes
// are painted on a canvas, and handed out as a 32-bit pixel map. The Brush
// Creator's preview wells and the brush library's variant previews each own
// one.
//
// Call order: construct; SetBackground; SetStroke; SetPointStep (a
// fraction of GetStrokePointCount); then, whenever the variant changed,
// Render followed by GetPixmap; finally destroy.
//
// Render swaps the painting core's current document, captured point list
// and count, playback mode, stroke target and current resource file for its
// duration and puts every one back before it returns (a guard object, so an
// early return cannot leave the core on the preview document). Nothing it
// does is recorded into a script. It must not run while a stroke is being
// painted: callers run it from an event-loop timer.
//
// 'STRK' resources: a 16-bit count, then the points (StrokeLibrary.h); at
// most kPointListCapacity (1200) points are played, a longer stroke is cut.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/brushes/BrushPreviewSeams.h"
#include "platform/toolbox/qd.h"

class canvas;
struct PixMap;
struct brush_variant;

namespace Quarn::Brushwerk::BrushCreator {

// The strokes of the application resource file: the randomizer's grid,
// the transposer's grid, the main preview, the brush library's previews.
inline constexpr int16_t kRandomizerStroke = 1;
inline constexpr int16_t kTransposerStroke = 2;
inline constexpr int16_t kMainPreviewStroke = 3;
inline constexpr int16_t kLibraryPreviewStroke = 4;
// The failed-preview mark.
inline constexpr uint32_t kPreviewFailureColour = 0x00FF0000;
// The player's default time budget in ticks (half a second).
inline constexpr int16_t kPreviewTimeBudget = 30;
// String-table entry (800, 2): the preview document's name.
inline constexpr int16_t kBrushCreatorStrings = 800;
inline constexpr int16_t kPreviewDocumentName = 2;

// Dab type 4 with one of the wet-removal methods (22-24).
bool IsWetEraserVariant(const brush_variant& v);

class StrokePreview {
 public:
  StrokePreview(int32_t width, int32_t height, float resolution, uint32_t paper_colour);
  StrokePreview(const StrokePreview&) = delete;
  StrokePreview& operator=(const StrokePreview&) = delete;
  virtual ~StrokePreview();

  void SetBackground(uint32_t colour_a, uint32_t colour_b, uint16_t checker_size);
  // A null origin is the centre (width / 2, height / 2).
  void SetStroke(int16_t stroke_id, int16_t stroke_file, const QDPoint* origin,
                 bool play_as_recorded, int16_t point_step);
  // The stroke resource's count word; 0 when there is none.
  int16_t GetStrokePointCount();
  void SetPointStep(int16_t step) { point_step_ = step; }
  // Ticks the player may use before it skips points; 0: no limit. The
  // previews keep the default; a benchmark or test that must be repeatable
  // on a loaded machine sets 0.
  void SetTimeBudget(int16_t ticks) { time_budget_ = ticks; }

  void Render();
  // The cached image of the whole document (its buffer owned here, valid
  // until the next Render or the destruction); null without a document.
  // After a playback that stopped too early it carries two red diagonals.
  PixMap* GetPixmap();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  QDPoint Origin() const { return origin_; }
  int16_t PointStep() const { return point_step_; }
  bool Painted() const { return painted_; }
  // The private document of the last render (tests); null before one.
  canvas* Document() const { return document_; }

 private:
  bw::platform::Handle LoadStroke() const;
  void CreateDocument();
  void DiscardDocument();
  void DiscardPixmap();
  void PaintBackground();
  bool PlayInDocument(const void* stroke, size_t size);

  int32_t width_;
  int32_t height_;
  float resolution_;
  uint32_t paper_colour_;
  canvas* document_ = nullptr;
  PixMap* pixmap_ = nullptr;
  int16_t stroke_id_ = 0;
  int16_t stroke_file_ = 0;
  QDPoint origin_{0, 0};
  bool play_as_recorded_ = false;
  int16_t point_step_ = 0;
  int16_t time_budget_ = kPreviewTimeBudget;
  uint32_t colour_a_ = 0xFFFFFF;
  uint32_t colour_b_ = 0x000000;
  uint16_t checker_size_ = 10;
  bool painted_ = true;
};

// The brush library's variant preview (151 x 24, stroke 4): the variant
// read from its file, painted black at radius 3.5 and written as the
// variant's ".stk" JPEG of the user location; the current variant and
// colours stay. False when nothing was written.
bool render_stroke_preview_file(const std::string& library_folder, const std::string& category,
                                const std::string& variant);

}  // namespace Quarn::Brushwerk::BrushCreator

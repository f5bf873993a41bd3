// The base of the brush models. The brush table holds one object per brush
// type code, all sharing the engine context; the stroke core drives the
// current brush of a brush-model variant through twelve virtual operations
// in a fixed order over a stroke:
//
//   colour taken      Reset (also on every colour change)
//   stroke start      Attach(layer, source, settings), then
//                     PaintSegment(null, first point, first = 1, 0, d)
//   each point        PaintSegment(previous, point, first = 0, 0, d)
//   stroke end        EndStroke(rectangle), then the rectangle is reported
//                     with the final flag set
//
// Every operation runs on the main thread; models that paint in parallel
// open their own regions inside a call and join them before it returns.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

struct stroke_point;     // the stroke core's point record (eight 16.16 values)
struct stroke_settings;  // the stroke's settings record

class CBrush {
 public:
  CBrush(int8_t type_code, engine_context* context);
  virtual ~CBrush();
  CBrush(const CBrush&) = delete;
  CBrush& operator=(const CBrush&) = delete;

  // Forgets the model's stroke state; may be called at any time.
  virtual void Reset() = 0;
  // Stores the three pointers and prepares the model for a stroke.
  virtual void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) = 0;
  // from is null at the first point. `next_flag` goes to PaintNextPoint,
  // `begin_flag` to BeginSegment.
  virtual void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                            uint8_t next_flag, uint8_t begin_flag) = 0;
  // Finishes the stroke and fills the affected rectangle.
  virtual void EndStroke(IntRect* affected) = 0;
  virtual EnginePixel GetPaintColor() = 0;
  virtual void ReloadColor() = 0;
  virtual void SetupRandom() {}
  // The engine generator was just put into a recorded state (a played
  // "start_random"): random state the model keeps of its own (a noise walk
  // that goes on from stroke to stroke) starts again, so that the strokes
  // that follow paint what they painted when the record was made.
  virtual void RestartRandom() {}
  virtual void BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag);
  virtual void PaintFirstPoint(const stroke_point* from, const stroke_point* to);
  virtual void PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t flag,
                              IntRect* affected);

  int8_t type_code() const { return type_code_; }
  engine_context* context() const { return context_; }
  PaintTarget* target() const { return target_; }
  PaintTarget* source() const { return source_; }
  stroke_settings* settings() const { return settings_; }
  // The tool object that was current when the model was installed for the
  // variant. The engine only keeps it: it names an object of the tools, and
  // may outlive it.
  const void* owner_tool() const { return owner_tool_; }
  void set_owner_tool(const void* tool) { owner_tool_ = tool; }
  // Which planes the stroke being attached paints: the depth plane when the
  // target has one and the variant's depth mask asks for it, the colour
  // unless only depth is asked for. Set by the stroke start before Attach.
  void set_planes_drawn(bool depth, bool colour) {
    draws_depth_ = depth;
    draws_colour_ = colour;
  }
  bool draws_depth() const { return draws_depth_; }
  bool draws_colour() const { return draws_colour_; }

 protected:
  // What Attach stores.
  void StoreAttachment(PaintTarget* target, PaintTarget* source, stroke_settings* settings);

  // The segment order of the bitmap and bristle families: an empty
  // rectangle; BeginSegment(from, to, begin_flag); with `first` the media
  // stepped twice and PaintFirstPoint, else stepped once and PaintNextPoint;
  // then the rectangle (empty or not) goes to `report` with the final flag
  // clear. `step_media` runs only when the deformable media are on.
  void PaintSegmentInOrder(const stroke_point* from, const stroke_point* to, uint8_t first,
                           uint8_t next_flag, uint8_t begin_flag, bool media_on,
                           void (*step_media)(CBrush* brush),
                           void (*report)(const IntRect* rect, bool final_rect));

  int32_t state_word_ = 0;  // for the models; the base never reads it

 private:
  int8_t type_code_;
  engine_context* context_;
  PaintTarget* target_ = nullptr;
  PaintTarget* source_ = nullptr;
  stroke_settings* settings_ = nullptr;
  const void* owner_tool_ = nullptr;
  bool draws_depth_ = false;
  bool draws_colour_ = true;
};

// An empty affected rectangle (the start of a union).
IntRect empty_brush_rect();

// Hands a model's changed rectangle to the host (its stroke rectangle, with
// `final_rect` at the stroke's end, and the canvas-changed notice); nothing
// for an empty rectangle.
void report_brush_rect(CBrush* brush, const IntRect* rect, bool final_rect);

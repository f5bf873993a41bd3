// The floater kinds whose code lives above the document: text layers, vector
// shapes, plug-in (dynamic) layers, and the watercolour and liquid-ink
// layers. The document holds their records (Picture.h); what a kind does with
// them (draw itself, answer a hit test, copy itself, become pixels, save and
// exchange its own state for undo) is an object of the kind's class below,
// which the kind's area registers from its install function, once, as the
// image formats and the brush models register theirs. The document calls the
// kind's object wherever it needs that behaviour, and never names the kind's
// code.
//
// Every method's default is what the document does while the kind's code is
// not in the process: the kind draws nothing, hits nothing, copies and
// converts nothing (false, null), keeps no undo state of its own. The
// accessors always answer an object: the one registered, else the kind's
// default. The document asks by the floater's kind code, so a kind's object
// gets every record of that code, whatever its class (a copy of a watercolour
// layer may be a plain layer of kind 4).
//
// Registrations replace the kind's earlier object and are made on the main
// thread before drawing starts (start-up, a test's set-up); the drawing
// methods (render, render_in_view, render_to_buffer, the contains-point
// tests) are called from the compositing threads too, and must be safe
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/os/signals.h"
#include "rip/AffineTransform.h"
#include "rip/DTGeometry.h"
#include "rip/GeometryTypes.h"

class canvas;
class cruiser;
class cruiser_plugin;
class layer;
class picture;
class shape;
class text_cruiser;
struct TextAttributes;
struct UndoPluginRecord;

// What a drag on a layer's handles does (app/document/commands/
// TransformHandles.h): scale by any handle, rotate by a corner, skew by a
// side.
enum class LayerHandleDrag : uint8_t { kScale, kRotate, kSkew };
// What a shape tool's press does on a curved text's baseline: drag a handle
// (or the whole curve), add a node and drag it, delete a node.
enum class TextCurveClick : uint8_t { kDragHandle, kAddNode, kDeleteNode };

// The float affine transform the text renderer takes:
// (x, y) -> (a x + c y + tx, b x + d y + ty).
struct TextTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The attributes of a text layer that output classification and the
// compositing read (owned by the text code).
struct TextLayerAttributes {
  float opacity = 1.0f;         // the text set's opacity, 0..1
  float blur = 0.0f;            // the text set's blur amount
  uint8_t mode = 0;             // the text set's mode byte
  int16_t shadow_kind = 0;      // 0: no shadow
  float shadow_opacity = 1.0f;  // 0..1
  float shadow_blur = 0.0f;
  uint8_t shadow_mode = 0;
  int16_t shadow_setting = 0;
};

// What every kind answers; the document asks it of the floater's own kind.
class FloaterKind {
 public:
  FloaterKind() = default;
  FloaterKind(const FloaterKind&) = delete;
  FloaterKind& operator=(const FloaterKind&) = delete;
  virtual ~FloaterKind();

  // A new unlinked copy of the floater (shapes, text and plug-in layers);
  // null when it cannot be made.
  virtual cruiser* copy(cruiser* floater);
  // Turns the floater into a pixel layer in its place, adding what undo
  // needs to the entry the caller prepared; false on failure.
  virtual bool convert_to_pixels(cruiser* floater);
  // Whether the canvas point hits the floater (shapes: with the current
  // shape tool's tolerance and fill-hit switch).
  virtual bool hit_test(cruiser* floater, LongPoint point);
  // A pasted floater bound to the document it now belongs to.
  virtual void bind_to_document(cruiser* floater, canvas* document);
  // The text the kind keeps beside the floater's name, which a name change
  // saves and undo exchanges with it; null when there is none.
  virtual TVXStringUTF8* second_text(cruiser* floater);
};

// Text layers (kFloaterText).
class TextKind : public FloaterKind {
 public:
  virtual bool is_empty(text_cruiser* text);
  // Moves the text's layout (and its path) by a 16.16 offset.
  virtual void offset_layout(text_cruiser* text, LongPoint offset);
  virtual TextLayerAttributes attributes(const text_cruiser* text);
  // Rasterises the text into the destination picture.
  virtual bool render_for_output(text_cruiser* text, picture* destination);
  // Destroys and frees a dying text layer's attributes record.
  virtual void destroy_attributes(TextAttributes* attributes);
  // Pixel layers for the text and its shadow; `shadow_first` is set when
  // the shadow goes below the text. False on failure.
  virtual bool rasterize_into_layers(text_cruiser* text, layer** text_layer, layer** shadow,
                                     bool* shadow_first);
  // The layer controls show the text layer's settings.
  virtual void load_layer_controls(text_cruiser* text);
  // Live text: draws a selected text layer into the band of rows x width
  // pixels through the transform (while a text tool is current).
  virtual void draw_live(cruiser* text, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                         int16_t width);
  // Draws the text through the transform into `rows` rows of `row_length`
  // pixels, within `clip`.
  virtual void render(text_cruiser* text, const TextTransform& transform, uint32_t* buffer,
                      int16_t rows, int16_t row_length, const QDRect& clip, bool flag);
  // The coverage (0-255) of the text and of its shadow at the canvas pixel,
  // each times its set's opacity, where the layer is shown (a selected
  // layer at the drag offset); both 0 by default.
  virtual void coverage_at(text_cruiser* text, QDPoint pixel, uint8_t* text_coverage,
                           uint8_t* shadow_coverage);
  // The text layer's two colours; get leaves `colours` as it is by default.
  virtual void get_colours(text_cruiser* text, uint32_t colours[2]);
  virtual void set_colours(text_cruiser* text, const uint32_t colours[2]);
  // The text tool's click; `tool_event` is the tools' event record.
  virtual void tool_click(const void* tool_event);
  // Select All while the text tool edits the layer: every character of
  // its text selected; false (nothing done) when the kind keeps no editor.
  virtual bool select_all_text(text_cruiser* text);
  // --- The layer handles.
  // The corners of the text's layout box in the picture: top-left,
  // top-right, bottom-right, bottom-left. False (nothing filled) when the
  // text has no layout.
  virtual bool layout_box_corners(const text_cruiser* text, DTPoint corners[4]);
  // Tracks a drag of handle 0..7 from the press `tool_event` (the tools'
  // event record) to the release; true when the text changed. The caller
  // has recorded the undo entry.
  virtual bool drag_handle(text_cruiser* text, const void* tool_event, int handle,
                           LayerHandleDrag drag);
  // A shape tool's press on a text: on a selected curved text the baseline
  // edit runs to the release and the answer is true; false leaves the
  // press to the tool (a straight text, or a handle drag that found
  // nothing to drag).
  virtual bool curve_click(text_cruiser* text, const void* tool_event, TextCurveClick what);
  // --- Undo of the text and of its state and style blocks (the text
  // code's format; null: nothing saved).
  virtual void delete_text(text_cruiser* text, int32_t position, int32_t end);
  virtual void insert_text(text_cruiser* text, int32_t position, const TVXStringUTF8& s);
  virtual void* save_state(text_cruiser* text);
  virtual void swap_state(text_cruiser* text, void* block);
  virtual void free_state(void* block);
  virtual void* save_style(text_cruiser* text);
  virtual void swap_style(text_cruiser* text, void* block);
  virtual void free_style(void* block);
  // --- The text layer in a native document: its record (the text code's
  // byte form) and its text as UTF-8. False, with nothing filled, when the
  // kind keeps none (the writer then leaves the layer out).
  virtual bool write_record(text_cruiser* text, std::vector<uint8_t>* record, std::string* utf8);
  // A new text layer of `document` rebuilt from `size` bytes of record,
  // its text replaced by `utf8` when given, its level word `level`, moved so
  // that its bounds start at `origin`; null when the record is refused.
  virtual text_cruiser* read_record(canvas* document, const uint8_t* bytes, size_t size,
                                    const std::string* utf8, int16_t level, QDPoint origin);
};

// Vector shapes (kFloaterShape).
class ShapeKind : public FloaterKind {
 public:
  // The shape's bounds brought up to date from its outline.
  virtual void compute_bounds(shape* s);
  // The outline's points selected with the layer, or deselected.
  virtual void select_all_points(shape* s);
  virtual void deselect_points(shape* s);
  // New fill and stroke rasters (either may be null); false when nothing
  // was rendered.
  virtual bool render_layers(shape* s, layer** fill, layer** stroke);
  // An undo record of the shape before a change of its settings.
  virtual void new_undo_record(shape* s);
  // Draws pass 0 (fill) or 1 (stroke) through the picture-to-view
  // transform into the band {0, 0, rows, width}, within `rect`.
  virtual void render_in_view(shape* s, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                              int16_t width, const QDRect& rect, int16_t pass);
  // Draws the fill (stroke false) or the stroke of the canvas rectangle
  // `source` into `rows` rows of `row_length` pixels at `destination`;
  // `into_depth` is set when the buffer is a combined depth row.
  virtual void render_to_buffer(shape* s, const QDRect& source, int32_t scale, uint32_t* buffer,
                                int16_t rows, int16_t row_length, const QDRect& destination,
                                bool stroke, bool option, bool into_depth);
  // Tracks a drag of handle 0..7 of the selected shapes' bounds from the
  // press `tool_event` (the tools' event record) to the release, as one undo
  // step of its own.
  virtual void drag_handle(const void* tool_event, int handle, LayerHandleDrag drag);
  // Fill and stroke tests of a 16.16 canvas point.
  virtual bool fill_contains_point(LongPoint point, const shape* s);
  virtual bool stroke_contains_point(LongPoint point, const shape* s);
  // --- The hit test of a shape shown in a view (ShapeHitTest.h).
  // True when the last hit point lies strictly within five screen pixels of
  // a control point of the shape or of a sub-shape; records the hit shape
  // and point index for the selection code.
  virtual bool control_point_hit(void* view, shape* s);
  // The outline's bounds: 16.16 left, top, right, bottom.
  virtual IntRect outline_bounds(const shape* s);
  // Moves every point of the outline by (dx, dy) in 16.16; false when the
  // kind keeps no outline (the shape's bounds then move as they are).
  virtual bool translate_outline(shape* s, int32_t dx, int32_t dy);
  // True when the point lies on the outline within the tolerance (16.16
  // picture units).
  virtual bool outline_hit(shape* s, LongPoint point, int32_t tolerance);
  // --- Undo: snapshots of the outline and of the attributes in the shape
  // code's format; swap exchanges the data with the shape (null: nothing
  // saved).
  virtual void* save_outline(shape* s);
  virtual void swap_outline(shape* s, void* data);
  virtual void free_outline(void* data);
  virtual void* save_attributes(shape* s);
  virtual void swap_attributes(shape* s, void* data);
  virtual void free_attributes(void* data);
  // --- The shape's record in the shape section of a native document (the
  // shape code's byte form, compound members included).
  // Appends the record to `out`; false, with nothing appended, when the kind
  // keeps none (the document's writer then leaves the shape out).
  virtual bool write_record(const shape* s, std::vector<uint8_t>* out);
  // Fills the new shape `s` from the section's `size` bytes; false when they
  // are refused (the reader then drops the shape).
  virtual bool read_record(shape* s, const uint8_t* bytes, size_t size);
};

// Plug-in (dynamic) layers (kFloaterPlugin).
class PluginLayerKind : public FloaterKind {
 public:
  // A dying plug-in layer: lowers the dynamic-layer count when the layer
  // was counted and drops the plug-in's use count.
  virtual void detach(cruiser_plugin* l);
  // --- Undo of the plug-in's data.
  // Exchanges the layer's data handle with *handle (nothing by default:
  // *handle stays as it is).
  virtual void swap_data_handle(cruiser* plugin_layer, void** handle);
  virtual void dispose_handle(void* handle);
  // The plug-in told of an undo (direction 0) or redo (1) of its record.
  virtual void notify_undo(UndoPluginRecord* record, int16_t direction);
  // Whether the layer renders from `target`.
  virtual bool renders_from(cruiser* dynamic_layer, picture* target);
  // The layer draws itself again over a rectangle of its own coordinates.
  virtual void rerender_rect(cruiser* dynamic_layer, const QDRect& rect);
};

// Watercolour (kFloaterWaterColour) and liquid-ink (kFloaterLiquidInk)
// layers, copied as pixel layers into a new layer of the kind
// (WetMediaSeams.h).
class WetLayerKind : public FloaterKind {
 public:
  // Copies the kind's own settings from source to copy.
  virtual void copy_settings(layer* copy, const layer* source);
  // Liquid ink: the layer's threshold and amount (false when it takes
  // none). Its shading (a watercolour layer: its display) redone over the
  // rectangle (plane coordinates; null: its whole area).
  virtual bool set_options(cruiser* floater, float threshold, float amount);
  virtual void shade_rect(cruiser* floater, const QDRect* rect);
};

void register_text_kind(std::unique_ptr<TextKind> kind);
void register_shape_kind(std::unique_ptr<ShapeKind> kind);
void register_plugin_layer_kind(std::unique_ptr<PluginLayerKind> kind);
// `kind` is kFloaterWaterColour or kFloaterLiquidInk; any other is ignored.
void register_wet_layer_kind(int16_t kind, std::unique_ptr<WetLayerKind> behaviour);

// The behaviour of a floater kind; kinds the document draws itself (pixel
// layers, groups) answer the defaults.
FloaterKind& floater_kind(int16_t kind);
TextKind& text_kind();
ShapeKind& shape_kind();
PluginLayerKind& plugin_layer_kind();
// kFloaterWaterColour or kFloaterLiquidInk (any other: the defaults).
WetLayerKind& wet_layer_kind(int16_t kind);

// Every kind back to its defaults.
void reset_floater_kinds_for_tests();

// --- What the document announces to the kinds' code, which listens from its
// own install function.
// A shape's settings are about to change, or it is about to be composited:
// what was rendered of it is out of date.
inline bw::signals::Signal<shape*> shape_layer_invalidated{"shape_layer_invalidated"};
// The layer controls were brought up to date for the current floater (null:
// there is none); the shape controls follow them.
inline bw::signals::Signal<cruiser*> layer_controls_updated{"layer_controls_updated"};
// Undo or redo exchanged a text layer's state or style block: the text lays
// itself out again.
inline bw::signals::Signal<text_cruiser*> text_layer_state_exchanged{"text_layer_state_exchanged"};

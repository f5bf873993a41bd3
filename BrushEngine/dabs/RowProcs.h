// Row procedures: the middle procedure of the installed plotting trio. The
// tile procedure of a dab-stamp procedure calls the installed row procedure
// once per 240 x 240 tile the dab touches (after the tile is loaded, locked
// and saved for undo); it walks the pen rows inside the tile, locates the
// plane rows each member uses and hands one merge run per row to the
// installed merge procedure. Row procedures never change a pixel themselves.
//
// They run on the thread of the tile procedure; their records and scratch
// rows are that thread's own (see DabStamp.h).
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

void row_proc_plain(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                    PaintTarget* target, dab_state* state);
void channel_span(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                  PaintTarget* target, dab_state* state);
void row_proc_grain(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                    PaintTarget* target, dab_state* state);
void grain_channel_span(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                        PaintTarget* target, dab_state* state);
void row_proc_source(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                     PaintTarget* target, dab_state* state);
void row_proc_source_grain(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                           PaintTarget* target, dab_state* state);
void depth_span(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view, PaintTarget* target,
                dab_state* state);
void row_proc_wet(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                  PaintTarget* target, dab_state* state);
void row_proc_digital_wet(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                          PaintTarget* target, dab_state* state);
void row_proc_eraser(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                     PaintTarget* target, dab_state* state);
void row_proc_none(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                   PaintTarget* target, dab_state* state);

// The merge procedure the calling thread's plain and grain rows hand their
// runs to while the scope lasts, in place of the installed one, and (when
// not null) the depth merge their depth rows hand theirs to in place of the
// installed second one: a dab run painted on helper threads keeps the
// procedures it was kept with while the main thread goes on placing (and
// may install others). Scopes do not nest.
class RowMergeScope {
 public:
  explicit RowMergeScope(merge_proc_t merge, merge_proc_t depth_merge = nullptr);
  ~RowMergeScope();
  RowMergeScope(const RowMergeScope&) = delete;
  RowMergeScope& operator=(const RowMergeScope&) = delete;
};

// The size of `target` the calling thread's row procedures clip to while
// the scope lasts, read once by whoever made the dab run they paint
// (row_picture_size): otherwise every dab's every tile asks the picture,
// through two virtual calls and a cast, on every thread of the team, and
// reads the picture's fields from lines the placing thread keeps writing.
// Scopes do not nest.
class RowPictureScope {
 public:
  RowPictureScope(PaintTarget* target, int16_t width, int16_t height);
  ~RowPictureScope();
  RowPictureScope(const RowPictureScope&) = delete;
  RowPictureScope& operator=(const RowPictureScope&) = delete;
};
// The picture's height, and its width in `width`, as the row procedures
// clip to them.
int16_t row_picture_size(PaintTarget* target, int16_t* width);

// True when the classic path must prepare source rows: the host's brush
// mode code is 5 or the variant's behavior-flags has "TwoDimensionalWell",
// and the variant's resat is not 1.0.
bool needs_source_rows();

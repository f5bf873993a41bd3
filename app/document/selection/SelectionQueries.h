// The document's selection as other areas ask about it: whether one is
// active, and the rectangle it covers.
//
// A selection is active while the canvas shows its marquee (the selection
// mask holds a selection) or one of its friskets is selected. This document
// model keeps no floating selection apart from its layers, so the floating
// answer is always no. Main thread only.
#pragma once

#include "platform/signals.h"
#include "rip/GeometryTypes.h"

class canvas;
struct frisket;

// The selection's display (its marquee and outlines) is to be brought up to
// date: an undone or redone selection came back with a draw mode.
inline bw::signals::Signal<> selection_display_changed{"selection_display_changed"};

// True when the document has an active selection; `floating` (may be null)
// is cleared.
bool document_has_active_selection(const canvas* document, bool* floating);
// The selection's bounds in canvas pixels, clipped to the canvas: the
// marquee's rectangle while it is shown, else the selected friskets' bounds
// rounded outwards; the whole canvas without a selection.
QDRect document_selection_bounds(canvas* document);
// A document has a current layer when one of its layers is current (the
// canvas itself is current otherwise).
bool has_current_layer(const canvas* document);
// A frisket is part of the selection when it is selected itself or, for a
// group, when one of its members is.
bool frisket_in_selection(const frisket* f);

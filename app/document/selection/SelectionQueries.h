// The document's selection as other areas ask about it: whether one is
// active, and the rectangle it covers.
//
// A selection is active by the rule of has_active_selection
// (SelectionState.h): the canvas's selection_active with its rectangle, its
// mask's outline or a selected frisket. This document model keeps no
// floating selection apart from its layers, so the floating answer is
// always no. Main thread only.
#pragma once

#include "platform/os/signals.h"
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
// rectangle selection's rectangle, the mask's bounds while it has an
// outline, else the selected friskets' bounds rounded outwards; the whole
// canvas without an active selection.
QDRect document_selection_bounds(canvas* document);
// A document has a current layer when one of its layers is current (the
// canvas itself is current otherwise).
bool has_current_layer(const canvas* document);
// A frisket is part of the selection when it is selected itself or, for a
// group, when one of its members is.
bool frisket_in_selection(const frisket* f);

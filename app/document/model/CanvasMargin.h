// The canvas plane's margin: the pixels of its last column and row of tiles
// that lie beyond the picture's width and height. Zoomed-out views reduce
// whole tiles, so whatever the margin holds bleeds into the picture's last
// displayed pixels; it is kept at the paper colour, opaque.
//
// Main thread only.
#pragma once

class canvas;

// Fills the margin of the canvas's colour plane with the current paper
// colour (current_paper_colour) with top byte 255, whatever the colour word
// holds there. Nothing for a null canvas, one without a colour plane or one
// whose sides are whole tiles.
void clear_canvas_to_paper_color(canvas* document);

// The colour commands "color" and "background_color" (record type 7): the
// record is its header, flags 1 for the current colour and 0 for the
// background colour, then the colour as 0x00RRGGBB; its line is the name and
// "red %d green %d blue %d". Playing one puts the colour into its slot and
// the paint word the strokes that follow paint with, and records it again.
#pragma once

void register_colour_script_commands();

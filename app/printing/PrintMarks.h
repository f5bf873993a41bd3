// Separation plates: the halftone screen set-up and the printer's marks
// (registration marks, the calibration bar with grey steps and overprint
// patches, the label line) written after a plate's image. Positions are in
// points on the page, y down from the top edge.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/printing.h"

class IPSWriter;

// The screen of each plate (lines an inch and degrees); flag bit 0 would
// mean lines a centimetre.
struct PlateScreen {
  float frequency;
  float angle;
};
struct ScreenTable {
  uint16_t flags = 0;
  PlateScreen plates[4];
};
const ScreenTable& default_screen_table();

void emit_screens(IPSWriter* writer, int plate, const ScreenTable& table);
void emit_registration_mark(IPSWriter* writer, double x, double y, double w, double h);
// The bar of plate p at (x0, y0) in cells of cw x ch; `document_name` goes
// into the label (the untitled name when empty).
void emit_separation_bars(IPSWriter* writer, int plate, double x0, double y0, double cw, double ch,
                          const std::string& document_name);
// Everything after a plate's image: screens, marks around the image edges
// (clipped to the printable rectangle), the bar and the label.
void emit_plate_marks(IPSWriter* writer, int plate, const bw::platform::PrintRect& printable,
                      double image_left, double image_top, double image_right, double image_bottom,
                      const std::string& document_name);

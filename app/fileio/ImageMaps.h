// Image maps: the links of a document's layers written beside a picture
// saved for the web, as an NCSA server map, a CERN server map or a
// client-side HTML map, in text files named after the image (its name
// followed by ".NCSA.map", ".CERN.map" or ".CS.htm"), lines ending in CR.
//
// A layer takes part when it has a link (cruiser::url) and the flag
// kFloaterInImageMap; its area is its bounding rectangle, the circle inside
// it, or a shape layer's outline points (Floater.h). Every layer and group
// the walk visits is counted in the totals line, linked or not.
//
// What goes into the files comes from the document, so it is made safe for
// each form: the HTML map escapes & < > and " in every name and link; the
// server maps write a link with its spaces and control characters as %XX
// escapes (a space would end the link) and names with their line breaks as
// spaces (a break would end the comment line).
//
// A map is saved on its own (FileOutputTarget, app/formats/OutputTarget.h):
// a failed write keeps whatever file was there and is reported once.
// Main thread only.
#pragma once

#include <string>

#include "app/services/Status.h"

class canvas;

enum class ImageMapKind { kNcsa, kCern, kClientSide };

// The map's text: the lines of the form as written, each ending in CR.
std::string image_map_text(canvas* document, ImageMapKind kind);

// The file beside the document's file (its folder and name) for `kind`.
std::string image_map_path(canvas* document, ImageMapKind kind);

// Writes the map beside the document's file. Fails when the file cannot be
// made (the opener's message) or written (message 20).
Status write_image_map(canvas* document, ImageMapKind kind);

// The maps chosen with the JPEG or GIF save options, in the order NCSA, CERN,
// client-side, stopping at the first that fails.
Status write_chosen_image_maps(canvas* document, bool ncsa, bool cern, bool client_side);

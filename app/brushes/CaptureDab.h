// Capture Dab: the selected part of the canvas becomes the grey dab image
// of the "captured" dab type. Each pixel gives 255 - (red + green + blue) / 3,
// so dark paint gives a strong dab. The image is the current brush's loaded
// captured dab (CurrentBrush.h) and goes with the variant into its
// companion file when the variant is saved.
//
// Menu "MenuFile|Capture_Dab" (the menus call capture_dab); script
// "capture_brush" (type 124, header only, needing a document and a
// selection). Main thread only.
#pragma once

#include "app/services/Status.h"

class canvas;

// Captures from the document's selection bounds. Nothing happens (success)
// without a document, without an active selection, or while a layer is
// current. Alert 11 when the dab or its row buffer cannot be had: the
// previous dab is gone and none is loaded. Records "capture_brush".
Status capture_dab(canvas* document);

// The script command.
void register_capture_dab();

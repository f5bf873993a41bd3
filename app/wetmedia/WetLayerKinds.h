// The watercolour and liquid-ink layers as floater kinds of the document
// (app/document/model/FloaterKinds.h): their conversion to pixels, the
// settings their copies take over, and the liquid ink's options.
//
// Main thread only.
#pragma once

// Registers both kinds with the document.
void register_wet_layer_kinds();

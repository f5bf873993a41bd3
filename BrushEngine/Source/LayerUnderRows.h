// Installs the document's row of the paint under a layer
// (app/document/compositing/UnderLayerRows.h) as the engine's
// LayerUnderServices (TextureFetch.h), which the multi-colour brushes and
// the colour well read through read_paint_under_rect.
#pragma once

void install_composite_under_layer_row();

// What the brush engine provides to the document model through the
// document's seam tables (app/document/BrushEngineSeams.h).
#pragma once

// Installs the brush engine's document tables; install_brushengine_services()
// calls it.
void install_brushengine_document_seams();

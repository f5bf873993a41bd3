#include "app/text/wiring.h"

#include "app/text/FontOutlines.h"
#include "foundation/VXFontList.h"
#include "platform/seams.h"

void install_text_services() {
  bw::seams::install(GlyphOutlineServices{&ExtractGlyphOutline});
  // The text layers' kind is registered with the document when the text
  // engine is built; until then the document's defaults answer for it.
}

void reset_text_for_tests() {}

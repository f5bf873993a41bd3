#include "app/text/wiring.h"

#include "app/text/FontOutlines.h"
#include "foundation/VXFontList.h"
#include "platform/seams.h"

void install_text_services() {
  bw::seams::install(GlyphOutlineServices{&ExtractGlyphOutline});
  // Only the glyph outlines of this area are built: it marks itself wired when it
  // provides everything the document model asks of it.
}

void reset_text_for_tests() {}

#include "app/text/wiring.h"

#include "app/text/FontOutlines.h"
#include "foundation/VXFontList.h"
#include "platform/seams.h"

void install_text_services() {
  bw::seams::install(GlyphOutlineServices{&ExtractGlyphOutline});
  bw::seams::mark_owner_wired("text");
}

void reset_text_for_tests() {}

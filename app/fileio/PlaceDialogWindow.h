// The Place dialog as the document windows run it: a picture opened from a file is put
// into the current document as a reference layer. Its window is not in this
// build; without a user (a chromeless or unattended run) the dialog answers
// OK as it opens (the fit scale, proportional, no mask, no pyramid, the
// picture centred in the view). Main thread only.
#pragma once

#include <string>

class canvas;

namespace bw::views {

// False when nothing was placed: no current document, or a user who cannot
// be asked. Takes its own reference to what it keeps.
bool place_picture(canvas* placed, const std::string& path);

}  // namespace bw::views

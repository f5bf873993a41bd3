// The Place dialog as the document windows run it: a picture opened from a file is put
// into the current document as a reference layer. Its window is not in this
// build, so the dialog answers OK as it opens (the fit scale, proportional,
// no mask, no pyramid, the picture centred in the view), with or without a
// user; a user is told on stderr. Main thread only.
#pragma once

#include <string>

class canvas;

namespace bw::views {

// False when nothing was placed: no current document. Takes its own reference to what it keeps.
bool place_picture(canvas* placed, const std::string& path);

}  // namespace bw::views

// What follows the current document when it changes: the views, palettes,
// lists and menus that show document state are brought to the document
// that became current (or to none), in one place, so that a switch by
// window click, the Window menu, a close or a played script all leave the
// same state behind.
//
// Main thread only.
#pragma once

class canvas;

namespace bw::views {

// The current edit area and paint target become the document's; its view
// is invalidated and its rulers and guides drawn; the zoom step, rotation,
// Window menu, channel list, layer controls, selection and layer bounds and
// the menus' enabling follow it. Null: everything shows no document.
void activate_document_ui(canvas* document);

// What follows the current document from above the views: the movies'
// frame window, which their install sets (null: nothing).
using DocumentActivationFollower = void (*)(canvas* document);
void set_document_activation_follower(DocumentActivationFollower follower);

// Condition 109, the current view's reduced-tool-set flag: 2 without a
// view, else the flag. Answered from the views' install.
void register_view_conditions();

}  // namespace bw::views

// The document's layers that draw themselves, as the plug-in host answers
// for them to the commands that need pixels: an effect, a fill, a capture or
// a transform on a wet, text, shape, plug-in or placed-picture layer first
// has the layer turned into an image layer here.
//
// Each conversion is an undo entry of its own, pushed without a word to the
// user and without a script record: the command that asked reports a layer
// that stayed as it was (alert 573 for the effects), and its own record
// converts the layer again when a script plays it back. A command that wants
// the conversion and its own change to undo as one step joins the two
// (open_undo_group_joining).
//
// Main thread only.
#pragma once

class cruiser;
class picture;
struct QDRect;

namespace bw::pluginshost {

// With `only`, that layer; without, every plug-in layer of the current
// picture. What cannot be converted stays as it was: the caller reads the
// layer's kind afterwards.
void commit_dynamic_layers(cruiser* only);

// The pixels of `target` (the document or one of its layers) changed over a
// rectangle of document pixels: every plug-in layer of the document that
// renders from that picture draws itself again there, and the document's
// windows redraw that area. A target that is neither a document nor a layer
// of the current document has no windows to tell.
void invalidate_dynamic_layers_in_rect(picture* target, const QDRect& rect);

}  // namespace bw::pluginshost

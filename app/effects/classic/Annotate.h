// Annotations as commands: the label named from the current colour set,
// the "annotation" script command, the Annotate dialog (119) with its
// document-click delegate, and the entry points the views' menu items run
// ("run_annotate", "toggle_annotations", the query "annotations_shown").
//
// A label's text is the name of the colour-set colour nearest to the
// composite colour under the source point; a colour not in the set gives
// that name cut to 31 characters with "*" after it. While the dialog runs a
// click on a label selects it, a drag from elsewhere draws a new
// annotation on the image layer under the start point (the canvas when
// none), and Delete or Backspace removes the selected one at once (the
// document is marked changed when the dialog ends). Return, Enter or Done
// end the dialog; Escape does not.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/views/EventDelegate.h"
#include "platform/toolbox/qd.h"

class canvas;
class picture;
struct PictureAnnotation;

namespace bw::effectsclassic {

inline constexpr int16_t kAnnotateDialog = 119;

// The label text for a packed 0x00RRGGBB colour ("" without a colour set).
std::string annotation_label_for(uint32_t rgb);

// A new annotation of the host from `source` to `destination` (canvas
// pixels), named from the colour under the source, drawn, recorded and
// selected. Null (nothing made) for a host that is not the canvas or an
// image layer, or when memory runs out.
PictureAnnotation* create_annotation(canvas* document, picture* host, QDPoint source,
                                     QDPoint destination);

// The image layer under the canvas point that shows a pixel there (the
// layer's own transparency and the canvas mask as the layer asks), else the
// canvas.
picture* annotation_host_at(canvas* document, QDPoint point);

// Removes the selected annotation (one undo step) and clears the
// selection; false when none is selected. The removal is recorded as
// "delete_annotation" with the label's two canvas points, which a replay
// looks for on the canvas and its image layers.
bool delete_selected_annotation(canvas* document);

// What the dialog's clicks in the document do: with the space bar held the
// view zooms (Command in, Command-Option out) or the hand tool takes the
// press; a press on a label selects it; any other press draws a rubber-band
// line to the release and, when the pointer moved, makes an annotation
// there on the host under its start and sets *changed.
class AnnotateEventDelegate : public IEventDelegate {
 public:
  explicit AnnotateEventDelegate(bool* changed) : changed_(changed) {}
  void HandleEvent(const DocEventContext& context) override;

 private:
  bool* changed_;
};

// The dialog (nothing without a current edit area).
void run_annotate();
// Flips whether views draw annotations and redraws the current document.
void toggle_show_annotations();

void register_annotations();
void reset_annotate_for_tests();

}  // namespace bw::effectsclassic

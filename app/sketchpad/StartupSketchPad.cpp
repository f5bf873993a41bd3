#include "app/sketchpad/StartupSketchPad.h"

#include "app/databinding/FeatureSwitches.h"
#include "app/sketchpad/SketchPadPages.h"
#include "app/sketchpad/Sketchbook.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "app/views/FrameworkPreferencesDialog.h"

namespace startup_sketch_pad_detail {

namespace sp = Quarn::Brushwerk::Scriblo;

bool sketchbook_on() {
  return IsFeatureEnabled("Sketchbook");
}

// A book that cannot be set up ends the start-up without an alert of its
// own: the book's messages were shown already.
bool set_up_sketch_pad() {
  if (!sketchbook_on()) return true;
  return sp::InitSketchPad(preferences_at_launch());
}

bool add_pending_pages() {
  if (sketchbook_on()) sp::FlushPendingDocuments();
  return true;
}

void close_sketch_pad_book() {
  sp::Sketchbook::DestroyInstance();
  sp::SketchPageMoreThanOne::Destroy();
  sp::reset_sketch_pad_commands();
}

}  // namespace startup_sketch_pad_detail

const bw::startup::Phase kSketchPadPhase{"Sketch Pad", bw::startup::kSilentFailure,
                                         &startup_sketch_pad_detail::set_up_sketch_pad};
const bw::startup::Phase kSketchPadPagesPhase{"Sketch Pad pages", 0,
                                              &startup_sketch_pad_detail::add_pending_pages};
const bw::startup::Teardown kSketchPadBookTeardown{
    "Sketch Pad book", &startup_sketch_pad_detail::close_sketch_pad_book};

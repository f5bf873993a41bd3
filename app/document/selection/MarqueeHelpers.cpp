#include "app/document/selection/MarqueeHelpers.h"

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/services/DataSourceBridge.h"
#include "rip/Lists.h"

namespace {

int32_t& selected_id() {
  static int32_t id = 0;
  return id;
}

}  // namespace

int32_t selected_frisket_id() {
  return selected_id();
}

void hide_marquee_when_unselected(EditArea* view) {
  if (view == nullptr || view->document == nullptr) return;
  canvas* document = view->document;
  if (!list_is_empty(&document->friskets)) return;
  if (document->marquee_shown != 0) return;
  apply_frisket_draw_mode(document, 0);
  set_marquee_visible(view, false);
}

int announce_selected_frisket_callback(frisket* f, int32_t row, int16_t, void*) {
  if (f == nullptr || f->group != 0 || (f->flags & kFrisketActive) == 0) return 1;
  selected_id() = row + 1;
  notify_data_source(kSelectedFrisketDataSource, selected_id(), false);
  return 0;
}

void announce_selected_frisket() {
  selected_id() = 0;
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  walk_frisket_rows(document, &announce_selected_frisket_callback, 1);
}

void reset_marquee_helpers_for_tests() {
  selected_id() = 0;
}

#include "app/document/view/ViewState.h"

namespace {

struct ViewState {
  EditArea* current_area = nullptr;
  bool tracing_paper = false;
  float tracing_opacity = 0.5f;
  bool layer_indicators = false;
  bool flush_suppressed = false;
  bool compact_toolbox = false;
  bool own_brush_panel = false;
  bool titles_suppressed = false;
  int16_t top_frame_height = 0;
};

ViewState& state() {
  static ViewState s;
  return s;
}

}  // namespace

EditArea* current_edit_area() {
  return state().current_area;
}
void set_current_edit_area(EditArea* area) {
  state().current_area = area;
}

bool tracing_paper_shown() {
  return state().tracing_paper;
}
void set_tracing_paper_shown(bool shown) {
  if (state().tracing_paper == shown) return;
  state().tracing_paper = shown;
  tracing_paper_switched(shown);
}
float tracing_paper_opacity() {
  return state().tracing_opacity;
}
void set_tracing_paper_opacity(float opacity) {
  state().tracing_opacity = opacity;
}

bool layer_indicators_shown() {
  return state().layer_indicators;
}
void set_layer_indicators_shown(bool shown) {
  state().layer_indicators = shown;
}

bool view_flush_suppressed() {
  return state().flush_suppressed;
}
void set_view_flush_suppressed(bool suppressed) {
  state().flush_suppressed = suppressed;
}

bool compact_toolbox() {
  return state().compact_toolbox;
}
void set_compact_toolbox(bool compact) {
  state().compact_toolbox = compact;
}
bool has_own_brush_panel() {
  return state().own_brush_panel;
}
void set_has_own_brush_panel(bool own) {
  state().own_brush_panel = own;
}

bool window_titles_suppressed() {
  return state().titles_suppressed;
}
void set_window_titles_suppressed(bool suppressed) {
  state().titles_suppressed = suppressed;
}
int16_t window_top_frame_height() {
  return state().top_frame_height;
}
void set_window_top_frame_height(int16_t height) {
  state().top_frame_height = height;
}

void reset_view_state_for_tests() {
  state() = ViewState{};
}

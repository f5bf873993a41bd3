// How a document window answers the click-activation query: a click in it
// activates it and reaches its tool, or is ignored. While a transformation
// is pending in one window, the others ignore clicks, so the pending
// transformation cannot lose its window by a stray click.
//
// State: the windows that ignore clicks, forgotten once they take clicks
// again. Main thread only.
#pragma once

#include "platform/toolbox/window.h"

struct EditArea;

namespace bw::views {

enum class ClickActivation { kActivateAndHandle, kIgnore };

// While `on` is false the window answers the query with "ignore".
void set_window_click_activation(bw::platform::WindowRef window, bool on);
// The answer for a click in the window; a window that is not a document
// window's always activates.
ClickActivation doc_window_click_activation(bw::platform::WindowRef window);
// Every document window but the one showing `kept` (all of them when on is
// true): what the transform tool asks while it is pending.
void set_other_doc_windows_click_activation(const EditArea* kept, bool on);

void reset_doc_window_click_activation_for_tests();

}  // namespace bw::views

// The application's own event handler: menus brought up to date as they
// open, the mouse wheel, and changes of the screen area available to
// windows (a display added, removed or rearranged, or the Dock moved).
//
// install_application_event_handler (a start-up phase) installs
// HandleApplicationEvent on the platform's application target once. Every
// path that does not consume an event answers kEventNotHandledErr, so the
// platform's own handling runs as well; parameter read errors are answered
// unchanged. Main thread only.
#pragma once

#include <cstdint>

#include "platform/events.h"
#include "platform/seams.h"

// What the handler needs of the document views (owner: views).
struct ApplicationEventViewServices {
  // The wheel over the document view: zooms by 10/9 or 9/10 per step
  // without modifiers, scrolls vertically with Command, horizontally with
  // Option, resets the view with both. Null: the wheel does nothing.
  void (*handle_wheel)(int32_t h, int32_t v, uint32_t modifiers, int32_t delta) = nullptr;
  // Rebuilds the screen geometry from the displays. Null: kept as it was.
  void (*rebuild_screen_geometry)() = nullptr;
  // For each open document window: gives it the frame it should now have;
  // when the new frame is lower than the old one the view zooms to fit and
  // centres the document, otherwise the view scale becomes 1.0; then fits
  // the window to its display and refreshes it. Null: windows stay.
  void (*refit_document_windows)() = nullptr;
};
BW_SEAM_TABLE(ApplicationEventViewServices, handle_wheel, rebuild_screen_geometry,
              refit_document_windows)

// What the handler needs of the interface framework (owner: framework).
struct ApplicationEventFrameworkServices {
  // Deletes every object the object factory has made. Null: none exist.
  void (*delete_factory_objects)() = nullptr;
  // Reloads every interface layout file and notifies the new objects.
  // Null: no layouts.
  void (*load_all_layouts)() = nullptr;
};
BW_SEAM_TABLE(ApplicationEventFrameworkServices, delete_factory_objects, load_all_layouts)

namespace Quarn::Brushwerk::Shell {

void install_application_event_handler();
int32_t HandleApplicationEvent(const bw::platform::ApplicationEvent& event);
int32_t handle_menu_event(const bw::platform::ApplicationEvent& event);
int32_t enable_command_menu_items(bw::platform::Menu* menu);
int32_t handle_wheel_event(const bw::platform::ApplicationEvent& event);
int32_t handle_app_event(const bw::platform::ApplicationEvent& event);
void apply_available_bounds_change(bool display_changed);
// x = left, y = top, width = right - left, height = bottom - top.
void rect_to_xywh(int32_t xywh[4], int32_t top, int32_t left, int32_t bottom, int32_t right);

// Set once the application has accepted to terminate: menus are no longer
// updated from then on.
void set_cocoa_terminating(bool terminating);
bool cocoa_terminating();

void reset_application_events_for_tests();

}  // namespace Quarn::Brushwerk::Shell

// The application's own event handler: menus brought up to date as they
// open (a submenu's item greyed while every entry of it is), the mouse wheel's events, which zoom,
// scroll or rotate the current document's view (app/views/ViewZoom.h), consumed once their
// parameters are read, and changes of the displays.
//
// install_application_event_handler (a start-up phase) installs
// HandleApplicationEvent on the platform's application target once. Every
// path that does not consume an event answers kEventNotHandledErr, so the
// platform's own handling runs as well; parameter read errors are answered
// unchanged. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Shell {

void install_application_event_handler();
int32_t HandleApplicationEvent(const bw::platform::ApplicationEvent& event);
int32_t handle_menu_event(const bw::platform::ApplicationEvent& event);
int32_t enable_command_menu_items(bw::platform::Menu* menu);
int32_t handle_wheel_event(const bw::platform::ApplicationEvent& event);
// The application's own events: the screen area available to windows
// changed (reason kBoundsChangedForDisplay: the displays did; otherwise the
// Dock moved). Never consumed.
int32_t handle_app_event(const bw::platform::ApplicationEvent& event);
// A display change drops the objects of the interface layouts, measures
// the displays again, reloads the layouts and brings the open document
// windows onto the new displays (unless "LegacyDocumentWindow" is on); a
// Dock change only measures the displays again.
void apply_available_bounds_change(bool display_changed);
// x = left, y = top, width = right - left, height = bottom - top.
void rect_to_xywh(int32_t xywh[4], int32_t top, int32_t left, int32_t bottom, int32_t right);

// Set once the application has accepted to terminate: menus are no longer
// updated from then on.
void set_cocoa_terminating(bool terminating);
bool cocoa_terminating();

void reset_application_events_for_tests();

}  // namespace Quarn::Brushwerk::Shell

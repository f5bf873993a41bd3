// The control data of each kind of control lives beside the kind; the
// public SetControlData/GetControlData (platform/toolbox/controls.cpp) hand each tag
// to its kind's part. Each part answers kControlDataNotSupportedErr for a
// tag it does not know or a wrong size; the control and the buffer are
// never null here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/controls.h"

namespace bw::platform {

// The size tag (2 bytes) of any control (platform/toolbox/controls_slider.cpp).
OSStatus set_control_size_data(ControlRef control, int16_t part, size_t size, const void* data);
OSStatus get_control_size_data(ControlRef control, int16_t part, size_t size, void* data,
                               size_t* actual);

// The static text tags (platform/toolbox/controls_text.cpp).
OSStatus set_static_text_data(ControlRef control, uint32_t tag, size_t size, const void* data);
OSStatus get_static_text_data(ControlRef control, uint32_t tag, size_t size, void* data,
                              size_t* actual);

// The edit text tags and best rectangle (platform/toolbox/controls_edit.cpp).
OSStatus set_edit_text_data(ControlRef control, uint32_t tag, size_t size, const void* data);
OSStatus get_edit_text_data(ControlRef control, uint32_t tag, size_t size, void* data,
                            size_t* actual);
void edit_text_best_rect(ControlRef control, QDRect* best);

// The pop-up button's menu tags and best rectangle (platform/toolbox/controls_popup.cpp).
OSStatus set_popup_button_data(ControlRef control, uint32_t tag, size_t size, const void* data);
OSStatus get_popup_button_data(ControlRef control, uint32_t tag, size_t size, void* data,
                               size_t* actual);
void popup_button_best_rect(ControlRef control, QDRect* best);
// The owned menu goes with its button (DisposeControl, DisposeWindow).
void dispose_popup_button_menu(ControlRef control);

// The controls NewControl makes by definition id beside the scroll bar, the
// tabs' information tag (part: the tab's number) and their titles kept in
// step with the maximum (platform/toolbox/controls_defined.cpp).
ControlRef new_defined_control(Window* window, const QDRect* bounds, const unsigned char* title,
                               bool visible, int16_t value, int16_t minimum, int16_t maximum,
                               int16_t proc_id, int32_t reference);
OSStatus set_tab_data(ControlRef control, int16_t part, size_t size, const void* data);
void grow_tabs(ControlRef control);

}  // namespace bw::platform

// The control data of each kind of control lives beside the kind; the
// public SetControlData/GetControlData hand each tag to its kind's part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/controls.h"

namespace bw::platform {

// The size tag (2 bytes) of any control (platform/controls_slider.cpp).
OSStatus set_control_size_data(ControlRef control, int16_t part, size_t size, const void* data);
OSStatus get_control_size_data(ControlRef control, int16_t part, size_t size, void* data,
                               size_t* actual);

}  // namespace bw::platform

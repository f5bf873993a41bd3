// The shape marquee: whether the outlines of shapes are shown, one switch of
// the shapes code (initially on). "MenuShapes|Show_Shape_Marquee" (command
// 584) flips it; its menu label follows it ("Hide Shape Marquee" while
// shown), and it is published as data source 305 and command state 54, where
// the views read it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/signals.h"

inline constexpr int16_t kShapeMarqueeDataSource = 305;
inline constexpr int16_t kShapeMarqueeCondition = 54;
inline constexpr int32_t kShowShapeMarqueeCommand = 584;

bool shape_marquee_shown();
// The label of the switch's menu item from the "General" texts.
void shape_marquee_label(std::wstring& label);
// Flips the switch; with a current layer of the current document every
// selected layer is drawn again. Publishes the new value as the data source
// and the command state.
void toggle_shape_marquee();

// After every flip: the views draw their documents again, since the marks
// of selected shapes reach beyond the layers' areas.
inline bw::signals::Signal<> shape_marquee_switched{"shape_marquee_switched"};

// Registers the menu command and the command state's answer and label.
void register_shape_marquee_command();

void reset_shape_marquee_for_tests();

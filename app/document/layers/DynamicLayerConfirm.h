// The question asked before a layer that draws itself (a plug-in, shape,
// text or transformed layer) is turned into pixels for an operation that
// needs pixels: dialog 155, with a check box that stops the question for the
// rest of the session.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The text naming what is converted (the dialog's own text when empty), and
// the dialog's check box ("do not ask again").
constexpr int16_t kDynamicLayerTextItem = 3;
constexpr int16_t kDynamicLayerDontAskItem = 4;
constexpr int16_t kDynamicLayerConfirmDialog = 155;

// True when the layer may be turned into pixels. With `ask` false (a script
// playing) or after the user checked the box, true without asking. False
// when the user cancels or no dialog can be shown. `text` (UTF-8) says
// which layer is meant.
bool confirm_commit_dynamic_layer(bool ask, const std::string& text = {});

void reset_dynamic_layer_confirm_for_tests();

// The small services around the selection: the drawing mode that limits
// painting to the inside or the outside of the selection, clearing the
// friskets, the feather amount given to the active friskets, the colour the
// mask is shown in, and the scroll steps of the selections palette's list.
//
// Drawing modes as commands and scripts see them: 0 anywhere, 1 outside the
// selection, 2 inside it (SelectionState.h keeps them on the canvas).
// Published values: the drawing mode on data source 223, the feather amount
// on 257, the mask colour on 221. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;
class picture;

inline constexpr int32_t kDrawModeDataSource = 223;
inline constexpr int32_t kFeatherAmountDataSource = 257;
inline constexpr int32_t kMaskColourDataSource = 221;
// The feather cannot be changed while the friskets are shown as outlines.
inline constexpr int16_t kAlertFeatherWhileOutlined = 355;
// The record of the drawing mode and of clearing the friskets; the
// parameters of the mask's display.
using bw::scriptcore::kRecordClearFriskets;
using bw::scriptcore::kRecordFrisketDrawMode;
inline constexpr int16_t kParameterTransparentMask = 63;
inline constexpr int16_t kParameterMaskColour = 64;

// The current document's mode: 0 without a document or limit, else 2 when
// it draws inside, 1 when outside.
int16_t current_frisket_draw_mode();
// Applies the mode to the current document (or the given one) and records
// it.
void set_frisket_draw_mode(int16_t mode);
void set_frisket_draw_mode(canvas* c, int16_t mode);
// Outside playback and when asked to check: a current document without
// friskets drops to mode 0 and hides its marquee.
void reset_draw_mode_if_no_selection(bool check);

// Clears the current document's friskets: while they are shown as outlines
// the marquee and every frisket go (undo 142, recorded); otherwise only the
// selected friskets are deleted (undo 251, not recorded). False without a
// document.
bool clear_current_friskets();
// The Clear Friskets command: clears them, drops to mode 0 when no selected
// frisket is left and refreshes the menus.
void clear_friskets_command();

// Gives every path frisket of the picture (groups recursed) the feather.
void set_frisket_feather(picture* p, int32_t feather);
// The feather amount (16.16 pixels) for the active friskets; changing it
// applies it to the current document: while its friskets are only shown as
// outlines, alert 355 and the amount returns to 0; else every active
// frisket that is not a group takes it and the mask is rendered again.
int32_t frisket_feather_amount();
void set_frisket_feather_amount(int32_t amount);
// Outside playback: resets the drawing mode, refreshes the menus'
// selection commands, publishes the feather amount and the drawing mode
// and chooses the brush engine's plotting procedures again.
void refresh_selection_state();

// The mask's display colour (0x00RRGGBB); setting it publishes it, redraws
// the current document and records parameter 64.
uint32_t mask_colour();
void set_mask_colour(uint32_t colour);
// Runs the colour picker on the mask colour, with entry 187 of string table
// 1 as its prompt; a chosen colour becomes the mask colour. False when none
// was chosen (cancelled, or no picker).
inline constexpr int16_t kMaskColourPromptEntry = 187;
bool choose_mask_colour();

// The selections palette's list: the value a click in its scroll bar's part
// (the platform's up and down buttons and page parts, platform/toolbox/controls.h)
// gives, clamped to 0..maximum; a page is the visible rows, at most
// maximum / 2 and at least 2.
int32_t selection_list_scroll_value(int16_t part, int32_t value, int32_t maximum,
                                    int32_t visible_rows);

void register_draw_mode_commands();
void reset_selection_draw_modes_for_tests();

// The script player above the script core's loop (app/scriptcore/PlaybackLoop.h):
// the interactive driver, which plays one record per idle event of the main
// event loop and publishes the playing, paused and single-step states, the
// script options, and the current playback's coordinate mapping.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/PlaybackLoop.h"
#include "rip/GeometryTypes.h"

struct frame_mapping;

// The loop's services from the document, the tools and the script library
// (installed by the scripts' wiring).
ScriptPlayerServices make_script_player_services();

// The interactive driver: starts the stream as the playback the event loop
// plays one record per idle event (ending any playback first) and
// publishes the started state.
bool start_interactive_playback(record_stream* stream);
// After each idle step: publishes the stopped state when the stack is
// empty, or pauses after a completed single step.
void finish_playback_step();
// The Stop button while playing or paused: ends every playback.
void stop_playback();
// Pause (pressed true) and resume (pressed false).
void pause_playback(bool pressed);

// Script Options: the frame interval in tenths of a second, 1 to 1000
// (stored as ticks, six per tenth). Anything else shows alert 13 and
// stores nothing.
bool set_script_options(int32_t interval_tenths, bool save_frames);

// The coordinate mapping of the current playback, as map_point_long and
// map_rect16 (app/document/model/FrameMapping.h) do it: a 16.16 point
// truncates toward zero; a rectangle in whole pixels is mapped in 16.16 and
// rounded to the nearest pixel, negative values becoming 0. Without a
// playback that maps, the values are left as they are.
// The mapping record of the current playback; false without one that maps.
bool current_playback_mapping(frame_mapping* out);
void map_playback_point(int32_t* h, int32_t* v);
void map_playback_rect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
// Sets the current playback's mapping from a recorded reference rectangle
// onto a destination rectangle (both whole pixels); an empty rectangle
// switches the mapping off. False without a playback.
bool set_playback_mapping(const QDRect& recorded, const QDRect& destination);

// The scissors: a path cut at the click. An open path becomes two open
// paths meeting at the cut point (the second a new layer right after the
// first); a closed path is opened there, the cut point both its first and
// its last anchor, and left unfilled. Cutting the outer path of a compound
// shape turns its members into separate unfilled layers after it; cutting
// a member found by its segment takes it out of the compound path, while a
// member cut at one of its anchors is opened where it is.
//
// One undo step (200) and the script command "scissors_click" (record 200,
// the click position). Ends of open paths and clicks off every path are
// left alone, silently. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/GeometryTypes.h"

struct DocEventContext;
struct EditArea;

using bw::scriptcore::kRecordScissorsClick;
inline constexpr int16_t kUndoScissors = kRecordScissorsClick;
inline constexpr int16_t kCursorScissorsHeld = 146;
inline constexpr int16_t kCursorScissors = 145;

// The cut at a picture point: an anchor within 5 view pixels, else the
// segment within 2 (split there, or its end anchor at t = 0 or 1). With
// `hold`, the button is waited for (cursor 146 until the release, then
// 145) before the path is cut.
void cut_path_at(EditArea* view, LongPoint point, bool hold);
// The scissors tool's press: with command, the point selection's click;
// otherwise cut_path_at the pointer, holding until the release.
void scissors_click(const DocEventContext* event);

// Registers "scissors_click".
void register_scissors_command();

// The records of the pen and of dragging one anchor: "pen_point" (189: the
// click's anchor point and drag point, 16.16 picture units, played again as
// a click without an event) and "control_point_move" (196: the offset an
// anchor drag moved its anchor by; played by moving the selected points, so
// only its recorder is here). Fields are big-endian 32-bit words after the
// 8-byte header. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/GeometryTypes.h"

using bw::scriptcore::kRecordControlPointMove;
using bw::scriptcore::kRecordPenPoint;

// Appends the record to the script being recorded.
void record_pen_point(LongPoint anchor, LongPoint drag);
void record_control_point_move(LongPoint offset);

// Registers "pen_point" with the script engine.
void register_pen_script_commands();

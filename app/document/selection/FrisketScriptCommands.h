// The script commands that carry vector selections: "frisket_selection"
// (record 26) replaces the document's friskets and selection with a
// recorded set, "incremental_frisket_selection" (record 293) adds,
// subtracts or replaces with one recorded frisket. Both carry a packed
// 'QZKT' block (QzktBlock.h) after a small head:
//
//   26:  header, rectangle 4 x i16 (the marquee rectangle), i32 feather
//        (16.16, 0 when feathering is off), the block (length - 20)
//   293: header, i16 op (0 replace, 2 subtract, any other adds), i16
//        antialias (0 or 1), a block of one frisket (length - 12)
//
// Header flag 0x0100 asks for an undo entry. Their text is a first line
// ("frisket_selection [create_undo] top T left L bottom B right R count N
// feather F", "incremental_frisket_selection op N [create_undo] [antialias
// A]"), the friskets in their text form (FrisketText.h) and the line
// "frisket_selection_end". Registered with the selection's other commands.
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class QzktBlock;
struct frisket;

inline constexpr uint16_t kFrisketRecordCreateUndo = 0x0100;
// The most top-level friskets a "frisket_selection" line may announce: its
// block's head (magic, count and one offset each) has to fit the first
// 32,000 bytes the reader sets aside for it.
inline constexpr int32_t kFrisketSelectionMostCount = 7998;

void register_frisket_script_commands();

// Writes a type 26 record (with the feather 0 when it is off) into the
// script being recorded.
void write_frisket_selection_record(const QzktBlock& block, const QDRect& rect, bool create_undo,
                                    bool feather_on, int32_t feather);
// Writes a type 293 record into the script being recorded.
void write_incremental_selection_record(const QzktBlock& block, int16_t op, int16_t antialias,
                                        bool create_undo);
// Records the current document's selected or active friskets with its
// marquee rectangle and feather; nothing without a document or recording.
void record_frisket_selection(bool create_undo);
// Records one frisket (a shape turned into a selection).
void record_incremental_selection(frisket* f, int16_t op, int16_t antialias, bool create_undo);

// The general preferences record: 714 bytes of settings that live in memory
// for the whole run and are stored whole as the resource 'PTRP' 2 of the
// contents manager's primary resource file.
//
// In memory the record is a byte array in host order
// (app/services/GeneralPreferencesRecord.h, where the areas below the shell
// read it). On disk it is big-endian: the 'PTRP' flipper of the resource
// layer converts the 16-bit fields at 2, 68, 648, 650, 690, 698 and 706, the
// 32-bit fields at 644, 664-672 and 678-692 and the floats at 656 and 700 on
// every read and write. The 16-bit field at 710 is deliberately left as it
// is in both directions, so its stored form is host order.
//
// A stored record is kept when it is exactly 714 bytes with version 9 or
// more; anything else is replaced by the defaults and written back.
//
// Main thread only (the brush engine reads bytes 70 and 663 through its host
// variables during strokes on the main thread).
#pragma once

#include "app/services/GeneralPreferencesRecord.h"
#include "foundation/VXResourceFiles.h"

// The default record: zero, then the defaults of every field. The five
// library names are the contents manager's names of content kinds 16, 7, 3,
// 9 and 14; byte 661 (the enhanced, overlay brush ghost) is 0 when
// "DisableBrushGhost" is on.
void build_default_general_preferences(GeneralPreferences& record);

// Reads the record from `file` (replacing a missing, damaged or old one by
// the defaults, written back) and applies the tile-store and engine
// settings. The current resource file is restored.
void load_general_preferences_from(ResFileRefNum file);
// The same with the contents manager's primary resource file; with none
// open the defaults are used and nothing is written.
void load_general_preferences();

// Writes 714 bytes of `record` as (type, 2) into `file` and updates the file
// on disk. A stored resource of the right size is overwritten in place;
// otherwise the new resource is made first and the old one removed only
// then, so a failure leaves the stored settings as they were. False when
// nothing could be written.
bool save_general_preferences_to(ResFileRefNum file, uint32_t type,
                                 const GeneralPreferences& record);
bool save_general_preferences(uint32_t type, const GeneralPreferences& record);
// save_general_preferences ('PTRP', the record of the run).
bool save_general_preferences_and_grid();

// The brush command Toggle Auto Build Brush: flips byte 654, marks the
// elements bound to condition 71 with the new state and stores the record.
void toggle_auto_build_brush();

// Hands the record's tile-store settings to the tile store and its engine
// bytes (70, 663) to the brush engine's host variables.
void apply_general_preferences();

// Tests: the record back to all zero.
void reset_general_preferences_for_tests();

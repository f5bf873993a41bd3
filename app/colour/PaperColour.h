// The paper colour and the printable colours mode.
//
// The paper colour new documents take is published as the persistent named
// data source "current-paper-color" (packed 0x00RRGGBB) and kept in step
// with the document model's current paper colour, so there is one value: it
// starts from the model's start value (the pictures made by the shipped
// references rely on it) until a stored preference replaces it. Each document keeps its own paper
// colour, which the script command "set_paper_color" (record type 294) sets on playback without
// touching the data source.
//
// Printable colours only moves the colours brushes paint with into the
// printable range through the separation tables (app/printing/SeparationTables.h):
// switching it on loads them (unless somebody holds them already) and clips
// the two paint words, switching it off releases what it loaded and gives the
// engine the slots' colours again. The colour
// slots, sliders and read-outs keep the unclipped colours throughout. The
// mode starts off in every run; its script command is "printable_colors_only"
// (parameter 77).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

// The data source's value, and setting it (listeners are told when it
// changes).
uint32_t paper_colour_value();
void set_paper_colour_value(uint32_t rgb);

// The two event responders' actions: the system colour dialog on the data
// source's value; a different colour confirmed sets the source (and, for
// the second, the open document's paper colour). False when cancelled.
bool pick_paper_color();
bool pick_paper_color_for_document();

// Appends "set_paper_color" to the recording in progress.
void record_set_paper_color(uint32_t rgb);

// The menu command's form records the new state; the playback form does
// not. False when the tables could not be loaded (the tables' message, or
// alert 11; nothing changed).
bool set_printable_colors_only(bool on);
bool apply_printable_colors_only(int16_t value);
bool printable_colors_only();
// The brush engine's clip of a colour word while the mode is on.
void clip_to_printable_color(uint32_t* colour);

using bw::scriptcore::kRecordSetPaperColour;
inline constexpr int16_t kParameterPrintableColours = 77;
inline constexpr int32_t kSourcePrintableColourOnly = 278;

void install_paper_colour();
void reset_paper_colour_for_tests();

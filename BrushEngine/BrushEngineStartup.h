// Brush-engine start-up: the engine context and the table of brush models
// (their records in host/EngineContext.h), the neutral variant, the dab
// methods and the pen-sized scratch buffers (dabs/EngineScratch.h).
//
// Start-up runs once on the main thread after install_engine_host_tables.
// Everything here runs outside parallel regions.
#pragma once

#include <cstdint>

#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/models/BrushModelRegistry.h"

struct RIPGlobals;

// Bits of the start-up steps that did not complete in the last
// InitBrushEngine: the per-thread state of the dab stamps could not be had
// (the row procedures then find no record and classic dabs paint nothing).
inline constexpr uint32_t kStartupNoDabThreadState = 4;
uint32_t engine_startup_missing();

// Starts the engine with its own parts: the rake strokes' bristle table,
// the static-bristle pattern, the brush table, the neutral variant and its
// plotting procedures (SelectDabMethod) and the dab stamps' per-thread state.
// The host's tables (install_engine_host_tables) and the registered brush
// models come first. False when the rake table or the
// static-bristle pattern cannot be had (the table is then not built).
bool InitBrushEngine(RIPGlobals* raster_globals);
RIPGlobals* engine_raster_globals();
// Makes the context and the brush table (an object for every type code of
// the registered models, in code order) and stores them in slots 53 and 56.
void BuildBrushTable();
void init_engine_context(engine_context* context);
engine_context* current_engine_context();
brush_table* current_brush_table();

// For a brush-model variant (dab-type above 4) makes the entry of its
// dab-type the current brush (another value keeps the current one, or takes
// entry 0 when there is none), copies the host's current colour into the
// context and resets the brush.
void select_current_brush();

// After the host stored a new current colour.
void engine_color_changed();

// --- What the areas above reach of the context ---
// The state of the context's random generator, which a recorded script
// stores and its playback puts back so that the brushes draw the same
// numbers again; a plain read that advances nothing. 0 before the context
// is made.
int32_t get_engine_random_seed();
// Sets that generator's state (CRandom::SetSeed: a seed that is not positive
// becomes the fallback seed 0x1234567) and restarts the current brush
// model's own random state from it (CBrush::RestartRandom). Nothing before
// the context exists.
void set_engine_random_seed(int32_t seed);
// For a variant painted by a brush model (dab type above 4), resets the
// context's current brush model so that it takes up changed colour
// settings; nothing for other variants or without a current model.
void notify_brush_model_color_changed();
// At quit: the per-thread state of the dab-stamp procedures.
void release_engine_thread_state();

// Back to the state before start-up: frees the table, context and scratch
// (tests).
void reset_engine_startup_for_tests();

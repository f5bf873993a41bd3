// Deferring the palette drawing that the data-source publishing calls
// (app/services/DataSourceBridge.h) would do at once.
//
// While one is held, a publishing call asked to draw at once invalidates
// instead: the palettes draw what changed with their next update, once for
// several changes of the same object (a set-up that publishes many values).
// Holds nest. Main thread only.
#pragma once

class PaletteDrawsDeferred {
 public:
  PaletteDrawsDeferred();
  ~PaletteDrawsDeferred();
  PaletteDrawsDeferred(const PaletteDrawsDeferred&) = delete;
  PaletteDrawsDeferred& operator=(const PaletteDrawsDeferred&) = delete;
};
bool palette_draws_deferred();

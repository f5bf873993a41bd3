// The registry of image formats has no tables and nothing to start: the areas
// that own formats fill it from their own install functions.
#pragma once

// Empties the registry (tests only).
void reset_formatregistry_for_tests();

// The one question every area asks of the product configuration: is the
// named feature switch on? The shell owns the switches and installs the
// answer from the wiring root; the areas below it read it here.
//
// Keys compare byte for byte (case-sensitive); the empty key is never on.
// Safe from any thread once start-up has installed the table: the set of
// switches never changes during a run.
#pragma once

#include "platform/seams.h"

struct FeatureSwitchServices {
  bool (*is_feature_enabled)(const char* key) = nullptr;
};
BW_SEAM_TABLE(FeatureSwitchServices, is_feature_enabled)

// True when feature switch `key` is on; false for a null key and while no
// shell answers (a process without the shell runs the plain configuration).
bool feature_switch_on(const char* key);

// The application's choice of localization among the main bundle's.
#pragma once

#include "foundation/TVXStringUTF8.h"

// The main bundle's localization the user prefers (a name such as "fr"):
// false when the bundle has no localizations or none can be chosen.
bool GetPreferredBundleLocalization(TVXStringUTF8& localization);

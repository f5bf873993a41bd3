// The File commands' service tables live with the services, below both the
// document files and the views that install them.
#pragma once

#include "app/services/FileCommandSeams.h"

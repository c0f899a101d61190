// The engine's exceptions live at the bottom of the engine (engine/platform/ETblExcept.h), since
// every layer raises them; this header is where the programs above the engine find them.
#pragma once

#include "engine/platform/ETblExcept.h"

// The random source lives in shell/ now that outreach draws from one too.
#pragma once

#include "shell/RandomSource.h"

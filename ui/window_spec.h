#pragma once

// The former name of ui/window_description.h, kept while its users move.
#include "ui/window_description.h"

#pragma once

// Everything velk-explain uses of the core, in one place: the network tables and the steps
// of a route, the run it starts and the observer's events, which tell it all it learns of
// that run; the text files' sizes and separators, and the failure numbers.
#include "platform/failure_numbers.h"
#include "platform/platform.h"
#include "reader/bytes.h"
#include "solver/network.h"
#include "solver/observer.h"
#include "solver/places.h"
#include "solver/run.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

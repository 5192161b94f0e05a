#pragma once

// Every test helper for the platform services at once: the test clock and
// queue waits, scratch folders and environment changes, and child processes.

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

#include <map>
#include <set>
#include <string>
#include <vector>

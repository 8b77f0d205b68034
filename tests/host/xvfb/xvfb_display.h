// Why the X11 tests cannot run here; empty when Xvfb started (set by the test program's entry).
#pragma once

#include <string>

extern std::string g_xvfbProblem;

// Progress of a long table build, for a host or program that shows it: called
// with the steps done and the steps in all, first (0, total), then after each
// step up to (total, total). The library prints nothing itself; an empty
// function reports nowhere.
#pragma once

#include <functional>

using ZqTableProgress = std::function<void(int done, int total)>;

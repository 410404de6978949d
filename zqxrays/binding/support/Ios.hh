// The library's console streams. Zqcout writes to standard output and Zqcerr to
// standard error; either can be redirected with rdbuf(), e.g.
//   std::streambuf* old = Zqcout.rdbuf(capture.rdbuf()); ... Zqcout.rdbuf(old);
#pragma once

#include <ostream>

extern std::ostream Zqcout;
extern std::ostream Zqcerr;

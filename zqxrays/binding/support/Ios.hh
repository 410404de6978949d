// The library's console streams. Zqcout writes to standard output and Zqcerr to
// standard error. Each thread has its own pair (with its own formatting state,
// such as the precision), which hands its text over in whole lines
// (ZqConsoleBuffer), so the lines of several threads never mix. A thread's
// stream can be redirected with rdbuf(), e.g.
//   std::streambuf* old = Zqcout.rdbuf(capture.rdbuf()); ... Zqcout.rdbuf(old);
// which affects that thread only; ZqConsoleBuffer::SetTarget redirects the
// lines of every thread.
#pragma once

#include <ostream>

extern thread_local std::ostream Zqcout;
extern thread_local std::ostream Zqcerr;

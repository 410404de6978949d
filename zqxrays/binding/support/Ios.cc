#include "zqxrays/binding/support/Ios.hh"

#include "zqxrays/binding/support/ConsoleBuffer.hh"

// Initialised on a thread's first use, in this order, and destroyed in the
// reverse order when the thread ends, the buffers handing over what is left.
namespace {
thread_local ZqConsoleBuffer tOutBuffer(ZqConsoleBuffer::Console::Out);
thread_local ZqConsoleBuffer tErrorBuffer(ZqConsoleBuffer::Console::Error);
} // namespace

thread_local std::ostream Zqcout(&tOutBuffer);
thread_local std::ostream Zqcerr(&tErrorBuffer);

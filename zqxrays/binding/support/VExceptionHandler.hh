// Receiver of every ZqException report. The default handler prints the report
// on standard error and asks for termination on the fatal severities; a caller
// (a test, the zqxrays program) may install its own.
//
// Threads: the installed handler is one for the whole process, set and read
// atomically; reports of every thread go to it, so a handler installed while
// several threads run must be safe to call from all of them at once. The
// default handler is: it writes each report in one piece.
#pragma once

#include "zqxrays/binding/support/Types.hh"

class ZqVExceptionHandler {
public:
  virtual ~ZqVExceptionHandler() = default;

  // Returns true when the program must end (the report is fatal and not absorbed).
  virtual bool Notify(const char* origin, const char* code, ZqExceptionSeverity severity,
                      const char* description) = 0;

  // The handler in force; never null.
  static ZqVExceptionHandler* GetHandler();
  // Installs a handler (not owned); null restores the default handler.
  // Returns the previous one so that a caller can restore it.
  static ZqVExceptionHandler* SetHandler(ZqVExceptionHandler* handler);
};

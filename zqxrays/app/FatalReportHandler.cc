/*
 * Puts itself in force as the exception handler while it lives, and ends the program on any report
 * above a warning.
 */
#include "zqxrays/app/FatalReportHandler.hh"

#include "zqxrays/app/RunSetup.hh"

#include <cstdio>
#include <cstdlib>
#include <iostream>

ZqFatalReportHandler::ZqFatalReportHandler(const ZqRunSetup* setup)
    : fSetup(setup), fPrevious(ZqVExceptionHandler::SetHandler(this)) {}

ZqFatalReportHandler::~ZqFatalReportHandler() {
  ZqVExceptionHandler::SetHandler(fPrevious);
}

bool ZqFatalReportHandler::Notify(const char* origin, const char* code,
                                  ZqExceptionSeverity severity, const char* description) {
  if (severity == JustWarning) {
    return fPrinter.Notify(origin, code, severity, description);
  }
  const std::string where = fSetup ? fSetup->DescribeActivity() : "";
  std::cerr << "zqxrays: fatal error during the run" << (where.empty() ? "" : " in " + where)
            << ": " << origin << " [" << code << "]: " << description
            << "\nzqxrays: nothing was written" << std::endl;
  // _Exit runs no destructors and need not flush open C streams, so they are flushed here.
  std::fflush(nullptr);
  if (fCleanup) {
    fCleanup();
  }
  // At once, from inside the library's call: no unwinding through it, no
  // output of the unfinished run.
  std::_Exit(kExitStatus);
}

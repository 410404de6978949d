// The handler in force unless a caller installs another: prints origin, code,
// severity and text on standard error; warnings return, the other severities
// end the program with a non-zero exit status.
#pragma once

#include "zqxrays/binding/support/VExceptionHandler.hh"

class ZqDefaultExceptionHandler : public ZqVExceptionHandler {
public:
  bool Notify(const char* origin, const char* code, ZqExceptionSeverity severity,
              const char* description) override;
};

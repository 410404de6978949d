#include "zqxrays/binding/support/Exception.hh"

#include "zqxrays/binding/support/DefaultExceptionHandler.hh"

#include <cstdlib>
#include <iostream>

namespace {
ZqVExceptionHandler* gInstalledHandler = nullptr;

ZqVExceptionHandler* DefaultHandler() {
  static ZqDefaultExceptionHandler handler;
  return &handler;
}
} // namespace

ZqVExceptionHandler* ZqVExceptionHandler::GetHandler() {
  return gInstalledHandler ? gInstalledHandler : DefaultHandler();
}

ZqVExceptionHandler* ZqVExceptionHandler::SetHandler(ZqVExceptionHandler* handler) {
  ZqVExceptionHandler* previous = gInstalledHandler;
  gInstalledHandler = handler;
  return previous;
}

const char* ZqSeverityName(ZqExceptionSeverity severity) {
  switch (severity) {
  case FatalException:
    return "FatalException";
  case FatalErrorInArgument:
    return "FatalErrorInArgument";
  case RunMustBeAborted:
    return "RunMustBeAborted";
  case EventMustBeAborted:
    return "EventMustBeAborted";
  case JustWarning:
    return "JustWarning";
  }
  return "UnknownSeverity";
}

bool ZqDefaultExceptionHandler::Notify(const char* origin, const char* code,
                                       ZqExceptionSeverity severity, const char* description) {
  const bool fatal = severity != JustWarning;
  std::cerr << "\n-------- " << (fatal ? "ZqException" : "ZqWarning") << " --------\n"
            << "  Origin:   " << origin << "\n"
            << "  Code:     " << code << "\n"
            << "  Severity: " << ZqSeverityName(severity) << "\n"
            << "  Issued:   " << description << "\n";
  if (fatal) {
    std::cerr << "*** Fatal report: the program ends here. ***\n";
  }
  std::cerr << "------------------------------" << std::endl;
  return fatal;
}

void ZqException(const char* origin, const char* code, ZqExceptionSeverity severity,
                 const char* description) {
  if (ZqVExceptionHandler::GetHandler()->Notify(origin, code, severity, description)) {
    std::exit(EXIT_FAILURE);
  }
}

void ZqException(const char* origin, const char* code, ZqExceptionSeverity severity,
                 const ZqString& description) {
  ZqException(origin, code, severity, description.c_str());
}

void ZqException(const char* origin, const char* code, ZqExceptionSeverity severity,
                 std::ostringstream& description, const ZqString& comments) {
  description << comments;
  ZqException(origin, code, severity, description.str());
}

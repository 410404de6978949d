/*
 * Routes error and warning reports to a handler and ends the program if the handler asks for it.
 * The ZqException overloads all lead to the one taking plain C strings, which calls Notify on the
 * installed handler, or on the default one if none is set. Notify's result decides: true exits,
 * false returns to the caller.
 */
#include "zqxrays/binding/support/Exception.hh"

#include "zqxrays/binding/support/ConsoleBuffer.hh"
#include "zqxrays/binding/support/DefaultExceptionHandler.hh"

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace {
std::atomic<ZqVExceptionHandler*> gInstalledHandler{nullptr};

// Built on first use, so a report made during static initialisation finds it ready.
ZqVExceptionHandler* DefaultHandler() {
  static ZqDefaultExceptionHandler handler;
  return &handler;
}
} // namespace

ZqVExceptionHandler* ZqVExceptionHandler::GetHandler() {
  ZqVExceptionHandler* installed = gInstalledHandler.load();
  return installed != nullptr ? installed : DefaultHandler();
}

// Returns the handler installed before, null if the default was in force, so a caller can restore
// it by passing that result back. The handler is not owned and must outlive its installation.
ZqVExceptionHandler* ZqVExceptionHandler::SetHandler(ZqVExceptionHandler* handler) {
  return gInstalledHandler.exchange(handler);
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
  // Any severity other than JustWarning counts as fatal here, even EventMustBeAborted.
  const bool fatal = severity != JustWarning;
  // Composed first and written at once, so that reports of several threads
  // do not mix their lines.
  std::ostringstream report;
  report << "\n-------- " << (fatal ? "ZqException" : "ZqWarning") << " --------\n"
         << "  Origin:   " << origin << "\n"
         << "  Code:     " << code << "\n"
         << "  Severity: " << ZqSeverityName(severity) << "\n"
         << "  Issued:   " << description << "\n";
  if (fatal) {
    report << "*** Fatal report: the program ends here. ***\n";
  }
  report << "------------------------------\n";
  // Goes straight to the shared target, not through the thread's Zqcerr, so the report is out
  // before the program exits.
  ZqConsoleBuffer::Write(ZqConsoleBuffer::Console::Error, report.str());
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
  // The comments are added to the caller's own stream and remain in it after the call.
  description << comments;
  ZqException(origin, code, severity, description.str());
}

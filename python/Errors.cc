// The library's reports in Python: warnings become RuntimeWarning, fatal
// reports raise zqxrays.FatalError, each with the library's text. The handler
// is installed when the module is imported; a set-up that catches reports
// while it is built installs its own for that time and gives this one back.
#include "Module.hh"

#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/binding/support/VExceptionHandler.hh"

#include <stdexcept>

namespace zqpy {
namespace {

// A fatal report of the library, raised out of the call that met it.
class FatalReport : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class PythonReportHandler : public ZqVExceptionHandler {
public:
  bool Notify(const char*, const char*, ZqExceptionSeverity severity,
              const char* description) override {
    if (severity != JustWarning) {
      throw FatalReport(description);
    }
    // The library may report while the interpreter lock is released.
    py::gil_scoped_acquire gil;
    if (PyErr_WarnEx(PyExc_RuntimeWarning, description, 1) != 0) {
      throw py::error_already_set(); // warnings turned into errors
    }
    return false;
  }
};

} // namespace

void RaiseFatal(const std::string& why) {
  throw FatalReport(why);
}

ReportCapture::ReportCapture() : fPrevious(ZqVExceptionHandler::SetHandler(this)) {}

ReportCapture::~ReportCapture() {
  ZqVExceptionHandler::SetHandler(fPrevious);
}

bool ReportCapture::Notify(const char*, const char*, ZqExceptionSeverity, const char* description) {
  fLast = description;
  return false;
}

std::string ReportCapture::Last(const std::string& fallback) const {
  return fLast.empty() ? fallback : fLast;
}

void WarnOfSetUp(const ZqRunSetup& setup) {
  for (const ZqConfigError& warning : setup.GetWarnings()) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.What().c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
}

void BindErrors(py::module_& m) {
  static PythonReportHandler handler;
  ZqVExceptionHandler::SetHandler(&handler);
  py::register_exception<FatalReport>(m, "FatalError", PyExc_RuntimeError).doc() =
      "A fatal report of the library: the call that met it is abandoned; the "
      "message is the library's text.";
}

} // namespace zqpy

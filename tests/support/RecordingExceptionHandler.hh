// Exception handler for tests: records every report instead of printing it and
// never ends the program, so tests can assert on codes and severities.
// Installed for the lifetime of the object; the previous handler comes back after.
// Reports may come from several threads at once.
#pragma once

#include "zqxrays/binding/support/VExceptionHandler.hh"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class RecordingExceptionHandler : public ZqVExceptionHandler {
public:
  struct Report {
    std::string origin;
    std::string code;
    ZqExceptionSeverity severity;
    std::string description;
  };

  RecordingExceptionHandler() : fPrevious(ZqVExceptionHandler::SetHandler(this)) {}
  ~RecordingExceptionHandler() override { ZqVExceptionHandler::SetHandler(fPrevious); }
  RecordingExceptionHandler(const RecordingExceptionHandler&) = delete;
  RecordingExceptionHandler& operator=(const RecordingExceptionHandler&) = delete;

  bool Notify(const char* origin, const char* code, ZqExceptionSeverity severity,
              const char* description) override {
    const std::lock_guard<std::mutex> lock(fMutex);
    fReports.push_back({origin, code, severity, description});
    return false;
  }

  // Read once the threads that report are done.
  const std::vector<Report>& Reports() const { return fReports; }
  int Count(const std::string& code) const {
    const std::lock_guard<std::mutex> lock(fMutex);
    return static_cast<int>(std::count_if(fReports.begin(), fReports.end(),
                                          [&](const Report& r) { return r.code == code; }));
  }
  bool Has(const std::string& code) const { return Count(code) > 0; }
  void Clear() {
    const std::lock_guard<std::mutex> lock(fMutex);
    fReports.clear();
  }

private:
  ZqVExceptionHandler* fPrevious;
  mutable std::mutex fMutex; // guards fReports
  std::vector<Report> fReports;
};

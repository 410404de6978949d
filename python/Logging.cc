// The library's console lines (Zqcout, of every thread) in Python's logging,
// logger "zqxrays" at level INFO, instead of the process's standard output.
// The threads of a table build or a run write their lines without the
// interpreter lock, so the lines wait in a queue of their own, which the
// thread that holds the lock hands to logging: at the end of every call into
// the library and at each progress report of a build or a run.
#include "Module.hh"

#include "zqxrays/binding/support/ConsoleBuffer.hh"

#include <deque>
#include <mutex>
#include <streambuf>
#include <string>

namespace zqpy {
namespace {

// Collects whole lines from the console buffers (which hand them over under
// their own lock) for LogLibraryLines. It calls nothing of Python's, so any
// thread may write at any time, even while the interpreter shuts down.
class LineQueue : public std::streambuf {
public:
  // The complete lines written so far.
  std::deque<std::string> Take() {
    const std::lock_guard<std::mutex> lock(fMutex);
    std::deque<std::string> lines;
    lines.swap(fLines);
    return lines;
  }

protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      const char character = traits_type::to_char_type(c);
      xsputn(&character, 1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::lock_guard<std::mutex> lock(fMutex);
    fPending.append(s, static_cast<std::size_t>(n));
    for (std::size_t end = fPending.find('\n'); end != std::string::npos;
         end = fPending.find('\n')) {
      fLines.push_back(fPending.substr(0, end));
      fPending.erase(0, end + 1);
    }
    return n;
  }

private:
  std::mutex fMutex; // guards what follows
  std::string fPending;
  std::deque<std::string> fLines;
};

// Made once and never destroyed: threads of the library may write to it up to
// the process's end.
LineQueue& Queue() {
  static auto* queue = new LineQueue();
  return *queue;
}

} // namespace

void LogLibraryLines() {
  std::deque<std::string> lines = Queue().Take();
  if (lines.empty()) {
    return;
  }
  // An error being raised stays raised; logging's own failures are logging's
  // to report (its handlers print them), never this call's.
  const py::error_scope keep;
  try {
    const py::object logger = py::module_::import("logging").attr("getLogger")("zqxrays");
    for (const std::string& line : lines) {
      // Bytes that are no UTF-8 become U+FFFD rather than lose the line.
      logger.attr("info")(py::reinterpret_steal<py::str>(
          PyUnicode_DecodeUTF8(line.data(), static_cast<py::ssize_t>(line.size()), "replace")));
    }
  } catch (const py::error_already_set&) {
  }
}

void BindLogging(py::module_&) {
  ZqConsoleBuffer::SetTarget(ZqConsoleBuffer::Console::Out, &Queue());
}

} // namespace zqpy

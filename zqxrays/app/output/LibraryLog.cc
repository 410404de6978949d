#include "zqxrays/app/output/LibraryLog.hh"

#include "zqxrays/binding/support/ConsoleBuffer.hh"

#include <algorithm>

// The console buffers hand over whole lines under their lock, one writer at a
// time: the log needs no lock of its own.
ZqLibraryLog::ZqLibraryLog(std::streambuf* screen)
    : fScreen(screen), fPrevious(ZqConsoleBuffer::SetTarget(ZqConsoleBuffer::Console::Out, this)) {}

ZqLibraryLog::~ZqLibraryLog() {
  ZqConsoleBuffer::SetTarget(ZqConsoleBuffer::Console::Out, fPrevious);
}

std::string ZqLibraryLog::Text() const {
  if (fDropped == 0) {
    return fKept;
  }
  const bool lineOpen = !fKept.empty() && fKept.back() != '\n';
  return fKept + (lineOpen ? "\n" : "") + "[log.txt ends here: " + std::to_string(fDropped) +
         " more bytes were printed; --verbose shows every line]\n";
}

std::streamsize ZqLibraryLog::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  const std::size_t kept = std::min(size, kMaxBytes - fKept.size());
  fKept.append(s, kept);
  fDropped += size - kept;
  if (fScreen != nullptr) {
    fScreen->sputn(s, n);
  }
  return n;
}

int ZqLibraryLog::overflow(int c) {
  if (c != traits_type::eof()) {
    const char character = traits_type::to_char_type(c);
    xsputn(&character, 1);
  }
  return traits_type::not_eof(c);
}

int ZqLibraryLog::sync() {
  return fScreen != nullptr ? fScreen->pubsync() : 0;
}

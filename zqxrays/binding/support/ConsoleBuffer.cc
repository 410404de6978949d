/*
 * Gathers a thread's console text and passes it on in whole lines. Characters and strings are
 * appended to a pending string; everything up to its last newline then goes to the shared target
 * under a lock, and the rest stays pending until a newline or the destructor.
 */
#include "zqxrays/binding/support/ConsoleBuffer.hh"

#include <iostream>
#include <mutex>

namespace {
// Indexed by Slot; null stands for the standard stream's own buffer.
std::atomic<std::streambuf*> gTargets[2] = {{nullptr}, {nullptr}};

std::mutex& ConsoleMutex() {
  static std::mutex mutex;
  return mutex;
}

std::size_t Slot(ZqConsoleBuffer::Console console) {
  return console == ZqConsoleBuffer::Console::Out ? 0 : 1;
}

void WriteLocked(ZqConsoleBuffer::Console console, const char* text, std::size_t size) {
  const std::lock_guard<std::mutex> lock(ConsoleMutex());
  std::streambuf* target = gTargets[Slot(console)].load();
  if (target == nullptr) {
    // Looked up at each write, so a later redirection of std::cout or std::cerr is followed.
    target = console == ZqConsoleBuffer::Console::Out ? std::cout.rdbuf() : std::cerr.rdbuf();
  }
  if (target != nullptr) {
    target->sputn(text, static_cast<std::streamsize>(size));
    target->pubsync();
  }
}
} // namespace

ZqConsoleBuffer::~ZqConsoleBuffer() {
  if (!fPending.empty()) {
    WriteLocked(fConsole, fPending.data(), fPending.size());
  }
}

std::streambuf* ZqConsoleBuffer::SetTarget(Console console, std::streambuf* target) {
  return gTargets[Slot(console)].exchange(target);
}

void ZqConsoleBuffer::Write(Console console, const std::string& text) {
  WriteLocked(console, text.data(), text.size());
}

// No put area is set up, so single characters arrive here one by one.
int ZqConsoleBuffer::overflow(int c) {
  if (c != traits_type::eof()) {
    fPending.push_back(traits_type::to_char_type(c));
    if (c == '\n') {
      DeliverLines();
    }
  }
  return traits_type::not_eof(c);
}

std::streamsize ZqConsoleBuffer::xsputn(const char* s, std::streamsize n) {
  fPending.append(s, static_cast<std::size_t>(n));
  DeliverLines();
  return n;
}

void ZqConsoleBuffer::DeliverLines() {
  const std::size_t last = fPending.rfind('\n');
  if (last == std::string::npos) {
    return;
  }
  // With "ab\ncd" pending, "ab\n" is written and "cd" stays.
  WriteLocked(fConsole, fPending.data(), last + 1);
  fPending.erase(0, last + 1);
}

// The stream buffer behind one thread's Zqcout or Zqcerr: it collects what the
// thread writes and hands each completed line (or several at once, as one
// write does them) to the shared target under one lock, so that the lines of
// several threads never mix their characters. Text after the last newline
// waits for its newline, or leaves when the thread ends; a flush does not
// hand over half a line.
//
// The target of every thread's buffer is a process-wide setting, standard
// output for Zqcout and standard error for Zqcerr until a caller sets another
// (ZqSetConsoleTarget): std::cout's and std::cerr's buffer of the moment.
#pragma once

#include <atomic>
#include <iosfwd>
#include <streambuf>
#include <string>

class ZqConsoleBuffer : public std::streambuf {
public:
  // The process-wide target of one of the two consoles.
  enum class Console { Out, Error };

  explicit ZqConsoleBuffer(Console console) : fConsole(console) {}
  ~ZqConsoleBuffer() override;
  ZqConsoleBuffer(const ZqConsoleBuffer&) = delete;
  ZqConsoleBuffer& operator=(const ZqConsoleBuffer&) = delete;

  // Makes `target` (not owned; null: back to std::cout's or std::cerr's
  // buffer) where the lines of every thread's buffer of this console go.
  // Returns the target set before (null for the default).
  static std::streambuf* SetTarget(Console console, std::streambuf* target);

  // Writes text to the console's target at once, under the lock.
  static void Write(Console console, const std::string& text);

protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
  // Hands over the text up to the last newline.
  void DeliverLines();

  Console fConsole;
  std::string fPending;
};

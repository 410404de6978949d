// Where the library's console lines (Zqcout, of every thread) go while the
// program runs a command: kept for the result folder's "log.txt" instead of
// the screen, and passed on to the screen too when asked (--verbose). The
// library's warnings and errors (Zqcerr, the reports) are not Zqcout's and
// still reach the screen.
//
// The log keeps its first kMaxBytes bytes and then counts what it drops, so
// that a process printing at every step cannot fill the memory; the screen,
// when asked, gets every line.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

class ZqLibraryLog : public std::streambuf {
public:
  static constexpr std::size_t kMaxBytes = 16u << 20;

  // Takes Zqcout's lines from now on; `screen` (not owned; null: none) gets
  // them too.
  explicit ZqLibraryLog(std::streambuf* screen = nullptr);
  // Gives Zqcout's lines back to where they went before.
  ~ZqLibraryLog() override;
  ZqLibraryLog(const ZqLibraryLog&) = delete;
  ZqLibraryLog& operator=(const ZqLibraryLog&) = delete;

  // The content of log.txt so far: the lines kept, and a last line that counts
  // the bytes dropped when there were any.
  std::string Text() const;

protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

private:
  std::streambuf* fScreen;
  std::streambuf* fPrevious;
  std::string fKept;
  std::size_t fDropped = 0;
};

// Captures what is printed on Zqcout for the lifetime of the object.
#pragma once

#include "zqxrays/binding/support/Ios.hh"

#include <sstream>
#include <string>

class ConsoleCapture {
public:
  ConsoleCapture() : fPrevious(Zqcout.rdbuf(fBuffer.rdbuf())) {}
  ~ConsoleCapture() { Zqcout.rdbuf(fPrevious); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string Text() const { return fBuffer.str(); }

private:
  std::ostringstream fBuffer;
  std::streambuf* fPrevious;
};

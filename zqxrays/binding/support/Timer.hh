// Measures the real (wall-clock), user and system time between Start and Stop, in seconds.
#pragma once

#include <chrono>
#include <ostream>

class ZqTimer {
public:
  void Start();
  void Stop();
  bool IsValid() const { return fValid; }
  double GetUserElapsed() const { return fUser; }

  friend std::ostream& operator<<(std::ostream& out, const ZqTimer& timer);

private:
  std::chrono::steady_clock::time_point fStartReal;
  double fStartUser = 0.0;
  double fStartSystem = 0.0;
  double fReal = 0.0;
  double fUser = 0.0;
  double fSystem = 0.0;
  bool fValid = false;
};

/*
 * Takes clock and CPU readings at Start and subtracts them from those at Stop. A flag marks the
 * differences as valid only once Stop has run.
 */
#include "zqxrays/binding/support/Timer.hh"

#include <sys/resource.h>

namespace {
double Seconds(const timeval& t) {
  return t.tv_sec + 1e-6 * t.tv_usec;
}

// RUSAGE_SELF sums over all threads of the process, so user time can exceed real time.
void ProcessTimes(double& user, double& system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  user = Seconds(usage.ru_utime);
  system = Seconds(usage.ru_stime);
}
} // namespace

void ZqTimer::Start() {
  fValid = false;
  fStartReal = std::chrono::steady_clock::now();
  ProcessTimes(fStartUser, fStartSystem);
}

void ZqTimer::Stop() {
  double user = 0.0;
  double system = 0.0;
  ProcessTimes(user, system);
  fReal = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStartReal).count();
  fUser = user - fStartUser;
  fSystem = system - fStartSystem;
  fValid = true;
}

std::ostream& operator<<(std::ostream& out, const ZqTimer& timer) {
  // Also the case while a restarted timer runs, since Start clears the flag.
  if (!timer.IsValid()) {
    return out << "User=****s Real=****s Sys=****s";
  }
  return out << "User=" << timer.fUser << "s Real=" << timer.fReal << "s Sys=" << timer.fSystem
             << "s";
}

/*
 * Stamps the start of a run when constructed and, on ToJson, takes the end and puts times, host
 * and thread counts into one JSON object. Each ToJson call reads the clocks anew, so a second call
 * reports a later end.
 */
#include "zqxrays/app/RunInfo.hh"

#include <cstdio>
#include <ctime>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

// "2024-05-01T12:34:56.789Z".
std::string UtcTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto milliseconds = duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(milliseconds.count() / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
  char text[48];
  std::snprintf(text, sizeof text, "%s.%03dZ", date, static_cast<int>(milliseconds.count() % 1000));
  return text;
}

std::string HostName() {
  // Passing one byte less than the zeroed buffer keeps the name terminated even when the host name
  // fills it. A failed call gives an empty name, not an error.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) {
    return "";
  }
  return name;
}

} // namespace

ZqRunInfo::ZqRunInfo()
    : fStart(std::chrono::system_clock::now()), fStartSteady(std::chrono::steady_clock::now()) {}

nlohmann::json ZqRunInfo::ToJson(const ZqProvenance& provenance) const {
  const auto end = std::chrono::system_clock::now();
  // The duration comes from the steady clock, so a system clock adjusted during the run can make
  // it differ from end minus start.
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - fStartSteady;
  return {{"provenance", provenance.ToJson()},
          {"start_time_utc", UtcTime(fStart)},
          {"end_time_utc", UtcTime(end)},
          {"wall_time_s", wall.count()},
          {"host", HostName()},
          {"threads", fThreads},
          {"processes", fProcesses},
          {"table_threads", fTableThreads}};
}

#include "zqxrays/app/output/OpticalTransportSummary.hh"

#include "zqxrays/app/output/StateReader.hh"

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The entry's names of the counts, in its order.
template <class Counts> auto Fields(Counts& c) {
  return std::array<std::pair<const char*, decltype(&c.photons)>, 11>{
      {{"photons", &c.photons},
       {"detected", &c.detected},
       {"undetected", &c.undetected},
       {"absorbed_in_bulk", &c.absorbedInBulk},
       {"absorbed_at_surfaces", &c.absorbedAtSurface},
       {"escaped", &c.escaped},
       {"killed_bouncing", &c.killedBouncing},
       {"reflections", &c.reflections},
       {"total_internal_reflections", &c.totalInternalReflections},
       {"transmissions", &c.transmissions},
       {"rayleigh_scatterings", &c.rayleighScatterings}}};
}

} // namespace

nlohmann::json ZqOpticalTransportSummary::ToJson() {
  nlohmann::json json = {{"max_bounces", fMaxBounces}};
  for (const auto& [name, count] : Fields(fCounts)) {
    json[name] = *count;
  }
  return json;
}

void ZqOpticalTransportSummary::Merge(const ZqOpticalTransportSummary& later) {
  auto into = Fields(fCounts);
  const auto from = Fields(later.fCounts);
  for (std::size_t i = 0; i < into.size(); ++i) {
    if (__builtin_add_overflow(*into[i].second, *from[i].second, into[i].second)) {
      throw std::overflow_error(std::string("optical_transport: ") + into[i].first +
                                " beyond the range of its sum");
    }
  }
}

ZqOpticalTransportSummary ZqOpticalTransportSummary::FromState(const nlohmann::json& json,
                                                               const std::string& path) {
  const ZqStateReader state(json, path);
  constexpr long long kMaxCount = std::numeric_limits<long long>::max();
  ZqOpticalTransportSummary summary(static_cast<long>(state["max_bounces"].Integer(0, kMaxCount)));
  for (const auto& [name, count] : Fields(summary.fCounts)) {
    *count = state[name].Integer(0, kMaxCount);
  }
  const ZqOpticalTransportCounts& c = summary.fCounts;
  __int128 ended = c.detected;
  for (const long long fate :
       {c.undetected, c.absorbedInBulk, c.absorbedAtSurface, c.escaped, c.killedBouncing}) {
    ended += fate;
  }
  if (ended != c.photons) {
    state["photons"].Fail(std::to_string(c.photons) +
                          " photons, but the ways they ended count another number");
  }
  if (c.totalInternalReflections > c.reflections) {
    state["total_internal_reflections"].Fail("more than the reflections");
  }
  return summary;
}

void ZqOpticalTransportSummary::Print(std::ostream& out) {
  const ZqOpticalTransportCounts& c = fCounts;
  out << "Optical photons transported: " << c.photons << " (detected " << c.detected
      << ", undetected " << c.undetected << ", absorbed in bulk " << c.absorbedInBulk
      << ", at surfaces " << c.absorbedAtSurface << ", escaped " << c.escaped << ", killed after "
      << fMaxBounces << " bounces " << c.killedBouncing << ")\n";
}

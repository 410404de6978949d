#include "zqxrays/app/output/OpticalTransportSummary.hh"

#include <array>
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

ZqOpticalTransportSummary ZqOpticalTransportSummary::FromState(const nlohmann::json& state) {
  ZqOpticalTransportSummary summary(state.at("max_bounces").get<long>());
  for (const auto& [name, count] : Fields(summary.fCounts)) {
    *count = state.at(name).get<long long>();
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

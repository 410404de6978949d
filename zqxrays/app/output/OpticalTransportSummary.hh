// What became of the optical photons the host transported over a run: the
// counts of ZqOpticalTransportCounts summed over the events, as the
// "optical_transport" entry of summary.json (with the bound on a photon's
// bounces) and a line on the console. Integer counts: summaries of
// consecutive ranges of events merge exactly by adding them.
#pragma once

#include "zqxrays/app/output/SummarySection.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/transport/OpticalTransportCounts.hh"

class ZqOpticalTransportSummary : public ZqRunObserver, public ZqSummarySection {
public:
  explicit ZqOpticalTransportSummary(long maxBounces) : fMaxBounces(maxBounces) {}

  void RecordOpticalTransport(const ZqOpticalTransportCounts& counts) override {
    fCounts.Add(counts);
  }
  // Adds the counts of the events that follow these (std::overflow_error for
  // a sum beyond 2^63 - 1, the counts left part added).
  void Merge(const ZqOpticalTransportSummary& later);
  const ZqOpticalTransportCounts& GetCounts() const { return fCounts; }

  // The entry: "max_bounces", "photons", "detected", "undetected",
  // "absorbed_in_bulk", "absorbed_at_surfaces", "escaped", "killed_bouncing",
  // "reflections", "total_internal_reflections", "transmissions",
  // "rayleigh_scatterings". It is also the state that rebuilds the summary:
  // FromState reads every count whole, from 0, and as counts of photons that
  // each end in one way (the fates sum to "photons", the total internal
  // reflections are among the reflections); a ZqStateError names the member
  // (below `path`) that is not so.
  nlohmann::json ToJson() override;
  static ZqOpticalTransportSummary FromState(const nlohmann::json& state,
                                             const std::string& path = "");
  long GetMaxBounces() const { return fMaxBounces; }
  std::map<std::string, std::string> OutputFiles() override { return {}; }
  void Print(std::ostream& out) override;

private:
  long fMaxBounces;
  ZqOpticalTransportCounts fCounts;
};

// What the program gathers over a range of events: the statistics per process
// (ZqRunSummary), with read-out layers per layer (ZqDetectorSummary, the
// "layers" section of summary.json) and with optical transport what became of
// the optical photons (ZqOpticalTransportSummary, "optical_transport"). Results made from the same
// prototypes (copies of both before any event) merge in event order into the results of all their
// events, exactly: a run cut into blocks on several threads, or into ranges of events, gives the
// files of one run.
#pragma once

#include "zqxrays/app/output/DetectorSummary.hh"
#include "zqxrays/app/output/OpticalTransportSummary.hh"
#include "zqxrays/app/output/RunSummary.hh"
#include "zqxrays/host/ObserverList.hh"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

class ZqRunResults : public ZqObserverList {
public:
  // Copies of the prototypes (the summary without sections).
  ZqRunResults(const ZqRunSummary& summary, const std::optional<ZqDetectorSummary>& detector,
               const std::optional<ZqOpticalTransportSummary>& optical = std::nullopt);
  ZqRunResults(const ZqRunResults&) = delete;
  ZqRunResults& operator=(const ZqRunResults&) = delete;

  // Adds the results of the events that follow these ones'.
  void Merge(const ZqRunResults& later);

  // The summary, with the layers as its section.
  const ZqRunSummary& GetSummary() const { return fSummary; }
  ZqRunSummary& GetSummary() { return fSummary; }
  // The read-out layers' summary, or null without read-out layers.
  const ZqDetectorSummary* GetDetector() const { return fDetector.get(); }
  // The optical transport's summary, or null without optical transport.
  ZqOpticalTransportSummary* GetOpticalTransport() const { return fOptical.get(); }

private:
  ZqRunSummary fSummary;
  std::unique_ptr<ZqDetectorSummary> fDetector;        // null without read-out layers
  std::unique_ptr<ZqOpticalTransportSummary> fOptical; // null without optical transport
};

#include "zqxrays/app/RunResults.hh"

ZqRunResults::ZqRunResults(const ZqRunSummary& summary,
                           const std::optional<ZqDetectorSummary>& detector,
                           const std::optional<ZqOpticalTransportSummary>& optical)
    : fSummary(summary) {
  Add(&fSummary);
  if (optical) {
    fOptical = std::make_unique<ZqOpticalTransportSummary>(*optical);
    Add(fOptical.get());
    fSummary.AddSection("optical_transport", fOptical.get());
  }
  if (detector) {
    fDetector = std::make_unique<ZqDetectorSummary>(*detector);
    Add(fDetector.get());
    fSummary.AddSection("layers", fDetector.get());
  }
}

void ZqRunResults::Merge(const ZqRunResults& later) {
  fSummary.Merge(later.fSummary);
  if (fDetector && later.fDetector) {
    fDetector->Merge(*later.fDetector);
  }
  if (fOptical && later.fOptical) {
    fOptical->Merge(*later.fOptical);
  }
}

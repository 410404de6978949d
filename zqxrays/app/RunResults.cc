/*
 * Registers its own copies of the summary and the optional detector summary as observers, so both
 * gather from the same events, and merges them pairwise.
 */
#include "zqxrays/app/RunResults.hh"

ZqRunResults::ZqRunResults(const ZqRunSummary& summary,
                           const std::optional<ZqDetectorSummary>& detector)
    : fSummary(summary) {
  Add(&fSummary);
  if (detector) {
    fDetector = std::make_unique<ZqDetectorSummary>(*detector);
    Add(fDetector.get());
    // The summary keeps a section tied to this object's own detector copy, not to the prototype.
    fSummary.AddSection("layers", fDetector.get());
  }
}

void ZqRunResults::Merge(const ZqRunResults& later) {
  fSummary.Merge(later.fSummary);
  if (fDetector && later.fDetector) {
    fDetector->Merge(*later.fDetector);
  }
}

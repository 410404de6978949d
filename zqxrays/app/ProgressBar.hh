// A progress bar of a run's events on a stream meant for a terminal (standard
// error): redrawn in place with '\r' when the shown percentage changes, ended
// by a newline after the last event. It passes every call on to the next
// observer (which may be null). The same bar shows the steps of a table build.
#pragma once

#include "zqxrays/binding/support/TableProgress.hh"
#include "zqxrays/host/RunObserver.hh"

#include <ostream>
#include <string>

class ZqProgressBar : public ZqRunObserver {
public:
  ZqProgressBar(int totalEvents, std::ostream& out, ZqRunObserver* next);

  void BeginEvent(int eventID) override;
  void RecordSecondary(const ZqRecordedSecondary& secondary) override;
  void UserSteppingAction(const ZqTrack& track, const ZqStep& step) override;
  void RecordSignals(const ZqDetectorSignals& signals) override;
  void EndEvent(int eventID) override;

  // A bar of a table build on `out`, its count followed by `what` (for example
  // "XTR table steps of TRT"), ended by a newline at the last step. `out`
  // must outlive the returned function.
  static ZqTableProgress ForTables(std::ostream& out, const std::string& what);

private:
  int fTotal;
  int fDone = 0;
  int fShownPercent = -1;
  std::ostream& fOut;
  ZqRunObserver* fNext;
};

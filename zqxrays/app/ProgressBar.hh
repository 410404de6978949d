// A progress bar of a run's events on a stream meant for a terminal (standard
// error): redrawn in place with '\r' when the shown percentage changes, ended
// by a newline after the last event. One bar serves all the threads of a run:
// EventDone may be called from several threads at once. The same bar shows the
// steps of a table build.
#pragma once

#include "zqxrays/binding/support/TableProgress.hh"

#include <mutex>
#include <ostream>
#include <string>

class ZqProgressBar {
public:
  ZqProgressBar(int totalEvents, std::ostream& out) : fTotal(totalEvents), fOut(out) {}

  // One more event is done.
  void EventDone();

  // A bar of a table build on `out`, its count followed by `what` (for example
  // "XTR table steps of TRT"), ended by a newline at the last step. `out`
  // must outlive the returned function.
  static ZqTableProgress ForTables(std::ostream& out, const std::string& what);

private:
  std::mutex fMutex; // guards what follows and the stream
  int fTotal;
  int fDone = 0;
  int fShownPercent = -1;
  std::ostream& fOut;
};

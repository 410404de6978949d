// A progress bar of a run's events or of a table build, with the rate and the
// time left. On a terminal it is redrawn in place ('\r') when the shown
// percentage changes or a second has passed, and ended by a newline after the
// last step. Into a file (a log of a batch job) it writes a line of its own at
// most every kFileInterval seconds, and the last step's line: a few lines per
// minute, whatever the number of steps. One bar serves all the threads of a
// run: EventDone may be called from several threads at once.
#pragma once

#include "zqxrays/binding/support/TableProgress.hh"

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

class ZqProgressBar {
public:
  // Seconds on a steady clock (a test gives its own).
  using Clock = std::function<double()>;
  // Seconds between two lines written into a file.
  static constexpr double kFileInterval = 5.0;

  // A bar of `total` steps named `what` (e.g. "events") on `out`, drawn in
  // place when `terminal`, else as lines.
  ZqProgressBar(int total, std::string what, std::ostream& out, bool terminal,
                Clock clock = SteadySeconds);

  // One more step (an event) is done.
  void EventDone();
  // `done` steps out of `total` are done (the total may change between calls).
  void Show(int done, int total);

  // A bar of a table build on `out`, its count followed by `what` (for example
  // "XTR table steps of TRT"), fed by the build's progress reports. `out` must
  // outlive the returned function.
  static ZqTableProgress ForTables(std::ostream& out, const std::string& what, bool terminal,
                                   Clock clock = SteadySeconds);

  static double SteadySeconds();

private:
  // Shows done out of total when it is due, under the lock.
  void Draw(int done, int total);
  // The text of the bar: "[####....] done/total what, rate/s, time left".
  std::string Line(int done, int total, double now) const;

  std::mutex fMutex; // guards what follows and the stream
  int fTotal;
  const std::string fWhat;
  std::ostream& fOut;
  const bool fTerminal;
  const Clock fClock;
  int fDone = 0;
  // The rate is measured from the first report (a build's 0, a run's first
  // event), so that what came before it (the tables of a run) does not count.
  bool fStarted = false;
  double fStartTime = 0.0;
  int fStartDone = 0;
  double fShownTime = 0.0;
  int fShownPercent = -1;
  std::size_t fShownLength = 0;
  bool fEnded = false;
};

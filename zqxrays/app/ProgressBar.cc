/*
 * Passes each observer call on to the next observer, if there is one, and counts finished events
 * to redraw the bar. Run events and table steps share one drawing function, which compares the new
 * percentage with the last one its caller showed, so a long run writes little.
 */
#include "zqxrays/app/ProgressBar.hh"

#include <string>

namespace {
constexpr int kWidth = 40; // characters of the bar

// Draws the bar of done out of total when its percentage differs from the one
// shown (updated); a newline ends the last step.
void Draw(std::ostream& out, int done, int total, const std::string& what, int& shownPercent) {
  // The long long factor keeps the product from overflowing int above about 21 million events; a
  // total of 0 counts as complete.
  const int percent = total > 0 ? static_cast<int>(100LL * done / total) : 100;
  if (percent == shownPercent) {
    return;
  }
  shownPercent = percent;
  // Rounds down: 99 percent fills 39 of the 40 characters.
  const int filled = kWidth * percent / 100;
  out << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done
      << "/" << total << " " << what;
  if (done >= total) {
    out << '\n';
  }
  out.flush();
}
} // namespace

ZqProgressBar::ZqProgressBar(int totalEvents, std::ostream& out, ZqRunObserver* next)
    : fTotal(totalEvents), fOut(out), fNext(next) {}

void ZqProgressBar::BeginEvent(int eventID) {
  if (fNext != nullptr) {
    fNext->BeginEvent(eventID);
  }
}

void ZqProgressBar::RecordSecondary(const ZqRecordedSecondary& secondary) {
  if (fNext != nullptr) {
    fNext->RecordSecondary(secondary);
  }
}

void ZqProgressBar::UserSteppingAction(const ZqTrack& track, const ZqStep& step) {
  if (fNext != nullptr) {
    fNext->UserSteppingAction(track, step);
  }
}

void ZqProgressBar::RecordSignals(const ZqDetectorSignals& signals) {
  if (fNext != nullptr) {
    fNext->RecordSignals(signals);
  }
}

void ZqProgressBar::EndEvent(int eventID) {
  if (fNext != nullptr) {
    fNext->EndEvent(eventID);
  }
  ++fDone;
  Draw(fOut, fDone, fTotal, "events", fShownPercent);
}

ZqTableProgress ZqProgressBar::ForTables(std::ostream& out, const std::string& what) {
  // Starting at -1 draws step 0 too.
  return [&out, what, shownPercent = -1](int done, int total) mutable {
    Draw(out, done, total, what, shownPercent);
  };
}

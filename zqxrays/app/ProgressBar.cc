#include "zqxrays/app/ProgressBar.hh"

#include <string>

namespace {
constexpr int kWidth = 40; // characters of the bar
}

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
  const int percent = fTotal > 0 ? static_cast<int>(100LL * fDone / fTotal) : 100;
  if (percent == fShownPercent) {
    return;
  }
  fShownPercent = percent;
  const int filled = kWidth * percent / 100;
  fOut << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << fDone
       << "/" << fTotal << " events";
  if (fDone >= fTotal) {
    fOut << '\n';
  }
  fOut.flush();
}

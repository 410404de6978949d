#include "zqxrays/app/ProgressBar.hh"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {
constexpr int kWidth = 40;                // characters of the bar
constexpr double kTerminalInterval = 1.0; // s between redraws of one percentage

// A duration as a person reads it: "0.8 s", "42 s", "3 min 20 s", "2 h 05 min".
std::string Duration(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  if (seconds < 9.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (s < 60) {
    std::snprintf(text, sizeof text, "%ld s", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, (s % 3600) / 60);
  }
  return text;
}

// A rate with three significant digits, or in whole steps from 100 per second on.
std::string Rate(double perSecond) {
  char text[32];
  std::snprintf(text, sizeof text, perSecond < 100.0 ? "%.3g/s" : "%.0f/s", perSecond);
  return text;
}
} // namespace

ZqProgressBar::ZqProgressBar(int total, std::string what, std::ostream& out, bool terminal,
                             Clock clock)
    : fTotal(total), fWhat(std::move(what)), fOut(out), fTerminal(terminal),
      fClock(std::move(clock)) {}

double ZqProgressBar::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ZqProgressBar::EventDone() {
  const std::lock_guard<std::mutex> lock(fMutex);
  Draw(++fDone, fTotal);
}

void ZqProgressBar::Show(int done, int total) {
  const std::lock_guard<std::mutex> lock(fMutex);
  Draw(done, total);
}

std::string ZqProgressBar::Line(int done, int total, double now) const {
  const int percent = total > 0 ? static_cast<int>(100LL * done / total) : 100;
  const int filled = kWidth * percent / 100;
  std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     std::to_string(done) + "/" + std::to_string(total) + " " + fWhat;
  const double elapsed = now - fStartTime;
  const int measured = done - fStartDone;
  if (measured > 0 && elapsed > 0.0) {
    const double rate = measured / elapsed;
    line += ", " + Rate(rate);
    line +=
        done >= total ? ", " + Duration(elapsed) : ", " + Duration((total - done) / rate) + " left";
  }
  return line;
}

void ZqProgressBar::Draw(int done, int total) {
  const double now = fClock();
  const bool last = done >= total;
  if (!fStarted || (fEnded && !last)) {
    // The first report, or a new build on the same bar.
    fStarted = true;
    fStartTime = now;
    fStartDone = done;
    fShownTime = now;
    fShownPercent = -1;
    fEnded = false;
  }
  if (fEnded) {
    return;
  }
  const int percent = total > 0 ? static_cast<int>(100LL * done / total) : 100;
  const double sinceShown = now - fShownTime;
  const bool due = fTerminal ? percent != fShownPercent || sinceShown >= kTerminalInterval
                             : sinceShown >= kFileInterval;
  if (!last && !due) {
    return;
  }
  fShownPercent = percent;
  fShownTime = now;
  const std::string line = Line(done, total, now);
  if (fTerminal) {
    // Blanks over what is left of a longer previous line.
    const std::size_t blanks = fShownLength > line.size() ? fShownLength - line.size() : 0;
    fOut << '\r' << line << std::string(blanks, ' ');
    fShownLength = line.size();
    if (last) {
      fOut << '\n';
    }
  } else {
    fOut << line << '\n';
  }
  fEnded = last;
  fOut.flush();
}

ZqTableProgress ZqProgressBar::ForTables(std::ostream& out, const std::string& what, bool terminal,
                                         Clock clock) {
  auto bar = std::make_shared<ZqProgressBar>(0, what, out, terminal, std::move(clock));
  return [bar](int done, int total) { bar->Show(done, total); };
}

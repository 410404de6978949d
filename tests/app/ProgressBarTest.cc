// The progress bars of the program, on a clock the test moves: on a terminal
// redrawn in place with the rate and the time left, into a file a line every
// few seconds at most (not a frame per step), and the last step's line always.
#include "zqxrays/app/ProgressBar.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

} // namespace

TEST(ProgressBarTest, IntoAFileALineEveryFewSecondsWithRateAndTimeLeft) {
  // 1000 events at 32 per second: 31.2 s.
  double now = 100.0;
  std::ostringstream out;
  ZqProgressBar bar(1000, "events", out, false, [&now] { return now; });
  for (int event = 0; event < 1000; ++event) {
    bar.EventDone();
    now += 1.0 / 32;
  }
  const std::string text = out.str();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  const std::vector<std::string> lines = Lines(text);
  // Lines at 5, 10, ... 30 s after the first event, and the last one.
  ASSERT_EQ(lines.size(), 7u) << text;
  // The rate is measured from the first event: 160 more events in 5 s.
  EXPECT_EQ(lines[0], "[" + std::string(6, '#') + std::string(34, '.') +
                          "] 161/1000 events, 32/s, 26 s left");
  EXPECT_EQ(lines[5].substr(lines[5].find("] ")), "] 961/1000 events, 32/s, 1.2 s left");
  EXPECT_EQ(lines[6], "[" + std::string(40, '#') + "] 1000/1000 events, 32/s, 31 s");
}

TEST(ProgressBarTest, OnATerminalRedrawnInPlaceOnEachPercentageOrSecond) {
  // A table build of 200 steps: 50 steps in 2 minutes, then 150 in a second.
  double now = 0.0;
  std::ostringstream out;
  ZqTableProgress bar =
      ZqProgressBar::ForTables(out, "XTR table steps of TRT", true, [&now] { return now; });
  for (int done = 0; done <= 200; ++done) {
    bar(done, 200);
    now += done < 50 ? 2.4 : 1.0 / 150;
  }
  const std::string text = out.str();
  std::size_t draws = 0;
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
    ++draws;
  }
  // Every percentage from 0 to 100 %, not a frame per step.
  EXPECT_GE(draws, 101u);
  EXPECT_LT(draws, 201u);
  const std::string first = "\r[" + std::string(40, '.') + "] 0/200 XTR table steps of TRT";
  EXPECT_EQ(text.substr(0, first.size()), first);
  // 50 steps in 120 s: at 25 % the rate is 0.417/s, 150 steps left.
  EXPECT_NE(text.find("] 50/200 XTR table steps of TRT, 0.417/s, 6 min 00 s left"),
            std::string::npos)
      << text;
  // The last frame (blanks over a longer previous one) and the only newline.
  const std::string last =
      "\r[" + std::string(40, '#') + "] 200/200 XTR table steps of TRT, 1.65/s, 2 min 01 s";
  const std::string end = text.substr(text.rfind('\r'));
  EXPECT_EQ(end.substr(0, last.size()), last);
  EXPECT_EQ(end.find_first_not_of(' ', last.size()), end.size() - 1);
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

TEST(ProgressBarTest, ABarThatEndedStartsAgainForTheNextBuild) {
  double now = 0.0;
  std::ostringstream out;
  ZqTableProgress bar = ZqProgressBar::ForTables(out, "steps", false, [&now] { return now; });
  for (int build = 0; build < 2; ++build) {
    for (int done = 0; done <= 10; ++done) {
      bar(done, 10);
      now += 1.0;
    }
  }
  // Each build ends with its own line, its time counted from its own start.
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 4u) << out.str();
  EXPECT_EQ(lines[1], "[" + std::string(40, '#') + "] 10/10 steps, 1/s, 10 s");
  EXPECT_EQ(lines[3], lines[1]);
}

TEST(ProgressBarTest, FastRunsShowWholeStepsPerSecondAndTenthsOfSeconds) {
  double now = 0.0;
  std::ostringstream out;
  ZqProgressBar bar(100000, "events", out, false, [&now] { return now; });
  for (int event = 0; event < 100000; ++event) {
    bar.EventDone();
    now += 1.0 / 125000;
  }
  EXPECT_EQ(out.str(), "[" + std::string(40, '#') + "] 100000/100000 events, 125000/s, 0.8 s\n");
}

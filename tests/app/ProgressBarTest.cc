// The progress bars of the program: redrawn in place only when the shown
// percentage changes, ended by a newline at the last step.
#include "zqxrays/app/ProgressBar.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(ProgressBarTest, TableBarRedrawsOnEachNewPercentageAndEndsWithANewline) {
  std::ostringstream out;
  ZqTableProgress bar = ZqProgressBar::ForTables(out, "XTR table steps of TRT");
  for (int done = 0; done <= 200; ++done) {
    bar(done, 200);
  }
  const std::string text = out.str();
  // 0 % to 100 %: 101 drawings out of 201 calls, the last one ended.
  std::size_t draws = 0;
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
    ++draws;
  }
  EXPECT_EQ(draws, 101u);
  const std::string first = "\r[" + std::string(40, '.') + "] 0/200 XTR table steps of TRT";
  EXPECT_EQ(text.substr(0, first.size()), first);
  const std::string last = "\r[" + std::string(40, '#') + "] 200/200 XTR table steps of TRT\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_EQ(text.find('\n'), text.size() - 1);
}

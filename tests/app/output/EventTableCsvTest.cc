// The event table reads back from its text as the numbers it was written
// from, to the last bit, which is what lets result folders merge exactly; a
// text of another shape is refused with its line.
#include "zqxrays/app/output/EventTableCsv.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(EventTableCsvTest, TextReadsBackAsTheSameDoubles) {
  // Values whose 9-digit prints read back as other doubles, the extremes of
  // the range and event numbers beyond 32 bits.
  const std::vector<std::vector<double>> rows = {
      {0, 0.1 + 0.2, 1.0 / 3.0, std::nextafter(1.0, 2.0)},
      {1, 5e-324, std::numeric_limits<double>::max(), -2.2250738585072014e-308},
      {4294967296.0, 123456789.123456789, 1e-7 * 3.0, 0.0}};
  ZqEventTableCsv table({"event", "a_MeV", "b_MeV", "c"});
  for (const auto& row : rows) {
    table.AddRow(row);
  }
  std::string error;
  const auto read = ZqEventTableCsv::Parse(table.Content(), error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->GetColumns(), table.GetColumns());
  ASSERT_EQ(read->GetNumberOfRows(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(read->GetRow(i), rows[i]) << "row " << i;
  }
  EXPECT_EQ(read->Content(), table.Content());
}

// Event numbers and counts are integers to a reader that guesses column types
// from the text (pandas): 100000 is written "100000", not "1e+05".
TEST(EventTableCsvTest, IntegersAreWrittenAsIntegers) {
  ZqEventTableCsv table({"event", "gas_deposit_MeV", "gas_xtr_absorbed"});
  table.AddRow({99999, 0.5, 0});
  table.AddRow({100000, 2.0e5, 1.0e6});
  table.AddRow({4294967296.0, 1.0e-300, 12});
  EXPECT_EQ(table.Content(), "event,gas_deposit_MeV,gas_xtr_absorbed\n"
                             "99999,0.5,0\n"
                             "100000,200000,1000000\n"
                             "4294967296,1e-300,12\n");
}

TEST(EventTableCsvTest, TextOfAnotherShapeIsRefusedWithItsLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no header line"},
      {"event,a_MeV\n0,1\n1\n", "line 3: 1 values for 2 columns"},
      {"event,a_MeV\n0,1,2\n", "line 2: 3 values for 2 columns"},
      {"event,a_MeV\n0,1x\n", "line 2: \"1x\" is not a number"},
      {"event,a_MeV\n0,\n", "line 2: \"\" is not a number"},
      {"event,a_MeV\n0,inf\n", "line 2: \"inf\" is not a number"}};
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ZqEventTableCsv::Parse(text, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

} // namespace

// The inputs the configuration fuzzer kept (fuzz/corpus/) and those that once
// broke a promise (fuzz/regressions/) go through the fuzzer's own entry point
// again: no crash, no sanitizer report, and every refusal names its field.
#include "fuzz/ConfigFuzzTarget.hh"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Replays every file of the folder; returns how many there were.
int Replay(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    ZqFuzzConfigInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    ++count;
  }
  return count;
}

fs::path FuzzFolder(const std::string& name) {
  return fs::path(ZQ_SOURCE_DIR) / "fuzz" / name;
}

TEST(ConfigCorpusTest, KeptCorpusReplaysCleanly) {
  EXPECT_GT(Replay(FuzzFolder("corpus")), 0);
}

TEST(ConfigCorpusTest, RegressionInputsReplayCleanly) {
  EXPECT_GT(Replay(FuzzFolder("regressions")), 0);
}

} // namespace

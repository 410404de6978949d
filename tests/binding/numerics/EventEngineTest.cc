// The stream of every event of a seeded run: the documented derivation, done
// here with the standard library's Mersenne Twister and SplitMix64 written
// from its published constants, and streams that depend on the seed and the
// event alone.
#include "zqxrays/binding/numerics/EventEngine.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// std::mt19937 whose 624 words are the first 312 outputs of SplitMix64
// started at the key, low half first: its text form is the words and the
// position.
std::mt19937 StreamOf(std::uint64_t key) {
  std::ostringstream state;
  for (int i = 0; i < 312; ++i) {
    const std::uint64_t word = SplitMix64(key);
    state << (word & 0xffffffffULL) << ' ' << (word >> 32) << ' ';
  }
  state << 624;
  std::mt19937 engine;
  std::istringstream(state.str()) >> engine;
  return engine;
}

// The state the derivation gives event k of seed s.
std::mt19937 Reference(std::uint64_t seed, std::uint64_t event) {
  std::uint64_t x = seed;
  return StreamOf(SplitMix64(x) ^ event);
}

std::vector<double> Numbers(CLHEP::HepRandomEngine& engine, int n) {
  std::vector<double> numbers;
  for (int i = 0; i < n; ++i) {
    numbers.push_back(engine.flat());
  }
  return numbers;
}

} // namespace

TEST(EventEngineTest, SplitMix64GivesItsPublishedSequence) {
  std::uint64_t state = 0;
  EXPECT_EQ(ZqEventEngine::SplitMix64(state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(ZqEventEngine::SplitMix64(state), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(ZqEventEngine::SplitMix64(state), 0x06c45d188009454fULL);
}

TEST(EventEngineTest, EventStreamsAreTheMersenneTwisterOfTheDocumentedState) {
  ZqEventEngine engine;
  for (const auto& [seed, event] : {std::pair<std::uint64_t, std::uint64_t>{12345, 0},
                                    {12345, 1},
                                    {0, 999999999},
                                    {2147483647, 4294967296ULL}}) {
    SCOPED_TRACE(std::to_string(seed) + ", event " + std::to_string(event));
    engine.StartEvent(seed, event);
    std::mt19937 reference = Reference(seed, event);
    ZqMersenneTwister& twister = engine.GetEngine();
    // 700 words: across the twist of the whole state.
    for (int i = 0; i < 700; ++i) {
      ASSERT_EQ(static_cast<unsigned int>(twister), reference()) << "word " << i;
    }
  }
}

// A step's stream (the optical processes' generation records) is the Mersenne
// Twister whose 624 words are the first 312 outputs of SplitMix64 started at
// the record's seed itself, low half first.
TEST(EventEngineTest, RecordStreamsAreTheMersenneTwisterOfTheirSeed) {
  ZqEventEngine engine;
  for (const std::uint64_t key :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4503599627370496},
        std::uint64_t{9007199254740991}}) {
    SCOPED_TRACE(key);
    engine.StartStream(key);
    std::mt19937 reference = StreamOf(key);
    ZqMersenneTwister& twister = engine.GetEngine();
    for (int i = 0; i < 700; ++i) {
      ASSERT_EQ(static_cast<unsigned int>(twister), reference()) << "word " << i;
    }
  }
}

// An event's numbers are those of its seed and number, whatever the engine
// drew or started before; other events and seeds have other numbers.
TEST(EventEngineTest, AnEventsNumbersDependOnItsSeedAndNumberAlone) {
  ZqEventEngine fresh;
  fresh.StartEvent(7, 41);
  const std::vector<double> expected = Numbers(fresh.GetEngine(), 50);

  ZqEventEngine used;
  used.StartEvent(7, 3);
  Numbers(used.GetEngine(), 5000);
  used.StartEvent(8, 41);
  Numbers(used.GetEngine(), 17);
  used.StartEvent(7, 41);
  EXPECT_EQ(Numbers(used.GetEngine(), 50), expected);

  std::set<double> firsts;
  for (std::uint64_t event = 0; event < 1000; ++event) {
    used.StartEvent(7, event);
    firsts.insert(used.GetEngine().flat());
  }
  used.StartEvent(8, 41);
  firsts.insert(used.GetEngine().flat());
  EXPECT_EQ(firsts.size(), 1001u);
}

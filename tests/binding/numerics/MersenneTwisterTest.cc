// The run's engine gives the numbers of CLHEP's MTwistEngine from the same
// state, bit for bit, through its inline draw, through a CLHEP reference and
// in arrays, across several twists of the state and from any position in it.
#include "zqxrays/binding/numerics/MersenneTwister.hh"
#include "zqxrays/binding/numerics/EventEngine.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Both engines in the state of 624 words from SplitMix64 started at `key`, at `position`.
void SetBoth(std::uint64_t key, int position, ZqMersenneTwister& ours,
             CLHEP::MTwistEngine& theirs) {
  std::uint32_t words[ZqMersenneTwister::kWords];
  std::vector<unsigned long> saved = theirs.put(); // id, the words, the position
  for (int i = 0; i < ZqMersenneTwister::kWords; ++i) {
    words[i] = static_cast<std::uint32_t>(ZqEventEngine::SplitMix64(key));
    saved[1 + i] = words[i];
  }
  saved[1 + ZqMersenneTwister::kWords] = static_cast<unsigned long>(position);
  ASSERT_TRUE(theirs.get(saved));
  ours.SetState(words, position);
}

} // namespace

TEST(MersenneTwisterTest, NumbersAreThoseOfMTwistEngineInTheSameState) {
  for (const auto& [key, position] :
       {std::pair<std::uint64_t, int>{1, 624}, {2, 0}, {3, 623}, {0xffffffffffffffffULL, 311}}) {
    SCOPED_TRACE("key " + std::to_string(key) + ", position " + std::to_string(position));
    ZqMersenneTwister ours;
    CLHEP::MTwistEngine theirs;
    SetBoth(key, position, ours, theirs);
    CLHEP::HepRandomEngine& asEngine = ours;
    // 3000 numbers: across four twists, each way of drawing in turn.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(ours.Flat(), theirs.flat()) << "number " << 3 * i;
      ASSERT_EQ(asEngine.flat(), theirs.flat()) << "number " << 3 * i + 1;
      ASSERT_EQ(static_cast<unsigned int>(ours), static_cast<unsigned int>(theirs));
    }
    double mine[700];
    double reference[700];
    ours.flatArray(700, mine);
    theirs.flatArray(700, reference);
    for (int i = 0; i < 700; ++i) {
      ASSERT_EQ(mine[i], reference[i]) << "array entry " << i;
    }
  }
}

// A seed is the state of the stream of that key, as the event engine fills it.
TEST(MersenneTwisterTest, SeedIsTheStreamOfThatKey) {
  ZqEventEngine stream;
  stream.StartStream(99);
  ZqMersenneTwister seeded;
  seeded.setSeed(99, 0);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(seeded.Flat(), stream.GetEngine().Flat()) << i;
  }
}

#include "zqxrays/binding/numerics/EventEngine.hh"

#include <cstddef>

namespace {
constexpr std::size_t kStateWords = 624; // 32-bit words of the Mersenne Twister
} // namespace

ZqEventEngine::ZqEventEngine() : fState(fEngine.put()) {}

std::uint64_t ZqEventEngine::SplitMix64(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void ZqEventEngine::StartEvent(std::uint64_t seed, std::uint64_t event) {
  std::uint64_t runKey = seed;
  StartStream(SplitMix64(runKey) ^ event);
}

void ZqEventEngine::StartStream(std::uint64_t key) {
  std::uint64_t generator = key;
  // fState[0] is the engine's id; the words follow; the last entry is the
  // position, at the end so that the first draw twists the new state.
  for (std::size_t i = 0; i < kStateWords; i += 2) {
    const std::uint64_t word = SplitMix64(generator);
    fState[1 + i] = static_cast<unsigned long>(word & 0xffffffffULL);
    fState[2 + i] = static_cast<unsigned long>(word >> 32);
  }
  fState[1 + kStateWords] = kStateWords;
  fEngine.get(fState);
}

#include "zqxrays/binding/numerics/EventEngine.hh"

ZqEventEngine::ZqEventEngine() = default;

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
  FillState(key, fEngine);
}

void ZqEventEngine::FillState(std::uint64_t key, ZqMersenneTwister& engine) {
  std::uint64_t generator = key;
  std::uint32_t words[ZqMersenneTwister::kWords];
  for (int i = 0; i < ZqMersenneTwister::kWords; i += 2) {
    const std::uint64_t word = SplitMix64(generator);
    words[i] = static_cast<std::uint32_t>(word & 0xffffffffULL);
    words[i + 1] = static_cast<std::uint32_t>(word >> 32);
  }
  // At the end of the words, so that the first draw twists the new state.
  engine.SetState(words, ZqMersenneTwister::kWords);
}

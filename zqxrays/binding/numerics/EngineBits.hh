// A CLHEP engine as a uniform random bit generator of the C++ library, so that
// its distributions (Poisson, gamma, binomial) draw from the engine a sampler
// is given: 32 bits from each uniform number of the engine.
#pragma once

#include <CLHEP/Random/RandomEngine.h>

#include <cstdint>

class ZqEngineBits {
public:
  using result_type = std::uint32_t;

  explicit ZqEngineBits(CLHEP::HepRandomEngine& engine) : fEngine(engine) {}

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  result_type operator()() { return static_cast<result_type>(fEngine.flat() * 4294967296.0); }

private:
  CLHEP::HepRandomEngine& fEngine;
};

// A counting engine that refuses to serve more than a given number of uniform
// draws: a sampling loop that never ends then fails its test with an
// exception instead of hanging the suite.
#pragma once

#include "support/CountingEngine.hh"

#include <stdexcept>
#include <string>

class BoundedEngine : public CountingEngine {
public:
  explicit BoundedEngine(long maxDraws, long seed = 12345)
      : CountingEngine(seed), fMaxDraws(maxDraws) {}

  double flat() override {
    if (Draws() >= fMaxDraws) {
      throw std::runtime_error("more than " + std::to_string(fMaxDraws) +
                               " uniform draws: a sampling loop does not end");
    }
    return CountingEngine::flat();
  }

private:
  long fMaxDraws;
};

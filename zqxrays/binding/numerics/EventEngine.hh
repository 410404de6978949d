// The random engine of one thread of a seeded run, put at the start of every
// event into the state of that event's own stream, so that the numbers of an
// event depend on the run's seed and the event's number alone: the same seed
// gives the same events on one thread or several, and in any split of the
// events into ranges.
//
// The stream of event k of a run of seed s (both as unsigned 64-bit integers):
//   1. r = SplitMix64(s), the first output of SplitMix64 started at s;
//   2. the first 312 outputs of SplitMix64 started at r XOR k, each split into
//      its low and then its high 32 bits, are the 624 words of the state of a
//      Mersenne Twister, which its first draw twists. The engine is
//      ZqMersenneTwister, whose numbers are those of CLHEP's MTwistEngine in
//      that state, bit for bit, drawn inline where the caller holds it as
//      itself.
// One SplitMix64 step is x += 0x9e3779b97f4a7c15; z = x;
// z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9; z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
// output z ^ (z >> 31). Each output is a bijection of the generator's state,
// so distinct events of a run start distinct generators and get distinct
// states.
//
// Why this engine: of the engines of CLHEP 2.1 the Mersenne Twister has by far
// the largest state (19937 bits) and period (2^19937 - 1). The streams of 1e9
// events, each taking up to 1e9 numbers, start at 1e9 points of that period
// spread as if at random; the chance that any two overlap is of the order of
// 1e18 * 1e9 / 2^19937, that is never. The engines seeded by one or two
// numbers (HepJamesRandom, Ranecu with its period near 2^60, the seeding forms
// of MTwistEngine itself) cannot give 1e9 streams that far apart, and a state
// filled from a whole SplitMix64 sequence avoids the Mersenne Twister's slow
// start from states with few bits set.
//
// The same construction, started from any 64-bit key k (StartStream: the
// first 312 outputs of SplitMix64 started at k fill the state), gives the
// optical processes a stream of their own per step: the key is the step's
// generation-record seed (ZqStreamSeed), so that the record alone reproduces
// the step's photons.
//
// One object per thread; StartEvent and StartStream cost about half a
// microsecond.
#pragma once

#include "zqxrays/binding/numerics/MersenneTwister.hh"

#include <cstdint>

class ZqEventEngine {
public:
  ZqEventEngine();

  // Puts the engine into the state that starts event `event` of the run of
  // seed `seed`.
  void StartEvent(std::uint64_t seed, std::uint64_t event);
  // Puts the engine into the state of the stream of key `key`; StartEvent(s,
  // k) is StartStream(SplitMix64(s) XOR k), SplitMix64 started at s.
  void StartStream(std::uint64_t key);
  ZqMersenneTwister& GetEngine() { return fEngine; }

  // One step of SplitMix64: advances the state and returns the output.
  static std::uint64_t SplitMix64(std::uint64_t& state);
  // Puts `engine` into the state of the stream of key `key`.
  static void FillState(std::uint64_t key, ZqMersenneTwister& engine);

private:
  ZqMersenneTwister fEngine;
};

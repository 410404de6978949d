// Random sampling helpers. Every number comes from the engine of the calling
// thread: the one set on that thread by ZqSetThreadEngine, and CLHEP's static
// engine where none is set (the default of every thread). The engine is
// fetched anew for each draw, so that a run is reproduced by the engine's seed
// and the order of the draws. The functions hold no state of their own and may
// be called from several threads at once, each drawing from its own engine;
// threads that leave the static engine in place share it, unsynchronised, so
// a program that samples on several threads gives each thread an engine.
#pragma once

#include <cstdint>

namespace CLHEP {
class HepRandomEngine;
}

// Makes `engine` (not owned; it must outlive its use) the source of the
// calling thread's draws; null returns the thread to CLHEP's static engine.
// Returns the engine set before (null for the static one), so that a caller
// can restore it. Other threads are not affected.
CLHEP::HepRandomEngine* ZqSetThreadEngine(CLHEP::HepRandomEngine* engine);
// The engine the calling thread draws from now.
CLHEP::HepRandomEngine& ZqThreadEngine();

// A uniform number on (0, 1) as the thread's engine delivers it; one draw.
double ZqFlatRandom();
// The same from the engine given (a sampler's), one draw.
double ZqFlatRandom(CLHEP::HepRandomEngine& engine);

// The seed of a random stream of its own (ZqEventEngine::StartStream), from
// one draw u of the thread's engine: floor(u 2^53), below 2^53, so that it is
// held exactly by a double and by any 64-bit integer column of a file.
std::uint64_t ZqStreamSeed();

// A Poisson-distributed count of the given mean. Up to a mean of 16 the count
// is found by inversion of the cumulative distribution from one draw; above it
// (and for a mean that is not a number) a Gaussian approximation from two
// draws, clamped to [0, 2000000000]. A mean of 0 or below gives 0.
int ZqPoissonDeviate(double mean);
// The same from the engine given (one or two draws).
int ZqPoissonDeviate(CLHEP::HepRandomEngine& engine, double mean);

// mean + sigma * z, with z the quick table inverse of the standard normal
// distribution at one uniform draw; unbounded, may be negative.
double ZqGaussDeviate(double mean, double sigma);
// The same from the engine given, one draw.
double ZqGaussDeviate(CLHEP::HepRandomEngine& engine, double mean, double sigma);

// CLHEP's inverse of the standard Landau distribution function at r in (0, 1).
double ZqLandauQuantile(double r);

// A standard Landau variable (CLHEP's RandLandau form, most probable value
// about -0.2228) from its inverse distribution function at u times one uniform
// draw: with u below 1 the variable is confined to the lowest fraction u of its
// distribution (u of 1 leaves it whole). One uniform draw.
double ZqLandauDeviate(double u = 1.0);

// Random sampling helpers. Every number comes from CLHEP's static engine,
// fetched anew for each draw, so that a run is reproduced by the engine's seed
// and the order of the draws. The functions hold no state.
#pragma once

// A uniform number on (0, 1) as the static engine delivers it; one draw.
double ZqFlatRandom();

// A Poisson-distributed count of the given mean. Up to a mean of 16 the count
// is found by inversion of the cumulative distribution from one draw; above it
// (and for a mean that is not a number) a Gaussian approximation from two
// draws, clamped to [0, 2000000000]. A mean of 0 or below gives 0.
int ZqPoissonDeviate(double mean);

// mean + sigma * z, with z the quick table inverse of the standard normal
// distribution at one uniform draw; unbounded, may be negative.
double ZqGaussDeviate(double mean, double sigma);

// CLHEP's inverse of the standard Landau distribution function at r in (0, 1).
double ZqLandauQuantile(double r);

// A standard Landau variable (CLHEP's RandLandau form, most probable value
// about -0.2228) from its inverse distribution function at u times one uniform
// draw: with u below 1 the variable is confined to the lowest fraction u of its
// distribution (u of 1 leaves it whole). One uniform draw.
double ZqLandauDeviate(double u = 1.0);

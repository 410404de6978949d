// Default histogram axes from physics. Every process starts from the generic
// axes (angles 0 to pi; times 0 to the transit bound; a wide log energy axis)
// and its plug (factories/) narrows them to what the process can emit: the energy
// range of its tables or of the materials' index data, its emission angles
// between the slowest and the fastest speed of its emitter, the times at which
// the gun's particle crosses the volumes where it emits, the decay tail of
// its light. The bounds cover every photon the process can make, so that no
// photon of a default axis is counted as underflow or overflow; the bins are
// fine (kLinearBins, kLogBinsPerDecade), so that the central part of a
// distribution spans tens of bins even where the bounds lie far apart
// (`zqxrays plot` regroups them). The `histograms` block of the process's
// configuration then overrides any of them.
#pragma once

#include "zqxrays/app/config/GunPath.hh"
#include "zqxrays/app/config/HistogramAxes.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct ZqRunConfig;

// Bins of a default linear axis, and of a default log axis per decade.
inline constexpr int kLinearBins = 1000;
inline constexpr double kLogBinsPerDecade = 50.0;
// Energy axes spanning more decades than this are log-spaced.
inline constexpr double kLogAxisDecades = 1.5;
// Half the largest turn of the direction of a charged particle within one
// step of the host in a field (pi / 2): how far the chord of a step bends
// away from the particle's direction at its ends.
inline constexpr double kLargestChordAngle = 0.25 * ZqPhysicalConstants::kPi;

// An axis from min to max with the default bins: kLinearBins, or
// kLogBinsPerDecade per decade (rounded up) when log.
ZqHistogramAxis ZqDefaultAxis(double min, double max, bool log);

// The energy axis (eV) when nothing narrower is known: 1e-3 to 1e12 eV, log.
ZqHistogramAxis ZqWideEnergyAxis();

// Generic axes: the wide energy axis, angles 0 to pi, times 0 to
// ZqTransitTimeBound(config, 0); no energy_scaled axis.
ZqHistogramAxes ZqGenericHistogramAxes(const ZqRunConfig& config);

// The time axis (ns) of photons made in the volumes that `emits` selects, up
// to `tail` after the particle passed: from the entry into the first at the
// gun's speed to the exit from the last at the slowest speed, plus the tail,
// rounded out (ZqRoundedRange); where the path gives no window (a field, a
// particle that may stop there), 0 to ZqTransitTimeBound(config, tail).
ZqHistogramAxis ZqEmissionTimeAxis(const ZqRunConfig& config, const ZqGunPath& path,
                                   const std::function<bool(const ZqGunPath::Segment&)>& emits,
                                   double tail = 0.0);

// A bound (ns) on the emission times of a run: twice the time the gun's
// particle takes, at its initial speed, for the world's space diagonal (room
// for slowing down and bending), plus `tail` (the delay of emission after the
// particle passed, e.g. a multiple of decay constants), rounded up to two
// significant digits.
double ZqTransitTimeBound(const ZqRunConfig& config, double tail);

// The longest time constant (ns) of any material's scintillation (decay and
// rise times), 0 without any.
double ZqLongestTimeConstant(const ZqRunConfig& config);

// An energy axis in eV over the photon energies [low, high] (MeV): log-spaced
// when it spans more than kLogAxisDecades. Nothing when [low, high] is no range.
std::optional<ZqHistogramAxis> ZqSpectrumAxis(double low, double high);

// x > 0 rounded up to two significant digits, strictly above x: a bound that
// the program computes, with room for values that reach it up to rounding.
double ZqRoundUp(double x);
// A range [low, high] (0 <= low < high) rounded out to the second digit of its
// width, with room of a thousandth of that digit at least on both sides (0
// stays 0): [1.3343, 1.4060] gives [1.334, 1.407], so that a narrow range far
// from 0 keeps its resolution.
std::pair<double, double> ZqRoundedRange(double low, double high);
// The powers of ten just below and just above x > 0 (x itself when a power).
double ZqDecadeBelow(double x);
double ZqDecadeAbove(double x);

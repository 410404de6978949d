// Default histogram axes from physics. Every process starts from the generic
// axes (angles 0 to pi; times 0 to the transit bound; a wide log energy axis)
// and its factory entry narrows them to what the process can emit: the energy
// range of its tables or of the materials' index data, its largest emission
// angle, the decay tail of its light. The `histograms` block of the process's
// configuration then overrides any of them.
#pragma once

#include "zqxrays/app/output/HistogramAxes.hh"

#include <optional>
#include <vector>

class ZqProcessFactory;
class ZqRunSetup;
struct ZqConfigError;
struct ZqRunConfig;

// The energy axis (eV) when nothing narrower is known: 1e-3 to 1e12 eV, log.
ZqHistogramAxis ZqWideEnergyAxis();

// Generic axes: the wide energy axis, angles 0 to pi, times 0 to
// ZqTransitTimeBound(config, 0); no energy_scaled axis.
ZqHistogramAxes ZqGenericHistogramAxes(const ZqRunConfig& config);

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
// when it spans more than two decades. Nothing when [low, high] is no range.
std::optional<ZqHistogramAxis> ZqSpectrumAxis(double low, double high);

// x > 0 rounded up to two significant digits, strictly above x: a bound that
// the program computes, with room for values that reach it up to rounding.
double ZqRoundUp(double x);
// The powers of ten just below and just above x > 0 (x itself when a power).
double ZqDecadeBelow(double x);
double ZqDecadeAbove(double x);

// The axes of every process of a run, in configuration order: the process's
// defaults with its `histograms` settings applied. Fails on a setting that
// makes an axis unusable, naming its field.
std::optional<ZqConfigError> ZqRunHistogramAxes(const ZqRunConfig& config, const ZqRunSetup& setup,
                                                const ZqProcessFactory& factory,
                                                std::vector<ZqHistogramAxes>& axes);

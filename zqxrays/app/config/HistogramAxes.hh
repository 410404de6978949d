// The axes of the histograms kept per process: photon energy (eV), emission
// angle (rad), emission time (ns) and, for a process with a natural energy
// unit, the energy in that unit.
#pragma once

#include "zqxrays/app/config/HistogramAxis.hh"

#include <optional>

struct ZqHistogramAxes {
  ZqHistogramAxis energy;
  ZqHistogramAxis angle;
  ZqHistogramAxis time;
  std::optional<ZqHistogramAxis> energyScaled;
};

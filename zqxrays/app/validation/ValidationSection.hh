// What `zqxrays validate` finds for one process or group of processes: the
// checks (a measured value against an independent reference, with the
// tolerance it must keep) and the figures that show them, as the report
// writes them.
#pragma once

#include <string>
#include <vector>

// One measured quantity against its reference. The deviation is relative,
// measured / reference - 1, unless `absolute` (then measured - reference, for
// quantities whose reference is 0 or that are distances themselves); the
// tolerance is on the same footing and is derived from the statistics of the
// sample (a number of standard errors) or from the precision of the
// reference.
struct ZqValidationCheck {
  std::string name; // e.g. "Cerenkov photons per mm, beta 0.994"
  std::string unit; // of measured and reference, e.g. "1/mm"; empty: none
  double measured = 0.0;
  double reference = 0.0;
  double tolerance = 0.0;
  bool absolute = false;
  std::string basis; // where the tolerance comes from, e.g. "4 standard errors"

  double Deviation() const { return absolute ? measured - reference : measured / reference - 1.0; }
  bool Passed() const;
};

// One curve or set of points of a figure.
struct ZqValidationSeries {
  std::string label;
  std::string style; // "line", "points" or "steps" (a histogram: x are the bins' low edges)
  std::vector<double> x;
  std::vector<double> y;
};

struct ZqValidationFigure {
  std::string id; // names the files: "<id>.csv" (data) and "<id>.png"
  std::string title;
  std::string xLabel; // with the unit, e.g. "photon energy (eV)"
  std::string yLabel;
  bool logX = false;
  bool logY = false;
  std::vector<ZqValidationSeries> series;
};

struct ZqValidationSection {
  std::string title;       // e.g. "Cerenkov light"
  std::string description; // what is run and what the reference is (Markdown)
  std::vector<ZqValidationCheck> checks;
  std::vector<ZqValidationFigure> figures;
};

// How `zqxrays validate` runs.
struct ZqValidationOptions {
  bool quick = false; // smaller samples (CI): tolerances follow the sample sizes
  // Plants a physics fault into one process's set-up (not its reference), to
  // show that the report fails: empty for none, else one of
  // ZqValidationFaults().
  std::string fault;
  std::vector<std::string> only; // section keys to run; empty: all
  // Scales every sample size (tests run small samples); the tolerances follow.
  double scale = 1.0;

  // A sample size: the quick or the full one, scaled, at least 1.
  int Samples(int quickSize, int fullSize) const;
};

// The section keys, in report order.
const std::vector<std::string>& ZqValidationSectionKeys();
// The faults a validation run can plant: "cerenkov-index" (the process's
// water has its refractive index 10 % further from 1 than the reference's)
// and "scintillation-yield" (the process's yield factor is 1.05).
const std::vector<std::string>& ZqValidationFaults();

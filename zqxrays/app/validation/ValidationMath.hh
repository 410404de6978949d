// The numerics of the validation report's references and statistics, written
// apart from the library's own quadrature and samplers so that a reference
// never shares a fault with the code it checks.
#pragma once

#include "zqxrays/app/validation/ValidationSection.hh"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Statistical checks pass within this many standard errors (two-sided
// probability 6e-5 of a false alarm per check for a normal mean).
constexpr double kZqValidationStandardErrors = 4.0;

// Composite Simpson rule of f over [a, b] with `intervals` (made even) intervals.
double ZqSimpson(const std::function<double(double)>& f, double a, double b, int intervals);
// The integral of f over [a, b] (0 < a < b) taken in ln x: Simpson over ln x of x f(x).
double ZqLogSimpson(const std::function<double(double)>& f, double a, double b, int intervals);

// The distribution function of a density over [a, b]: the trapezoid rule on
// `points` nodes (log-spaced with `logSpacing`, then 0 < a), normalised to 1
// at b and interpolated linearly between nodes; 0 below a and 1 above b.
std::function<double(double)> ZqDistributionOf(const std::function<double(double)>& density,
                                               double a, double b, int points, bool logSpacing);

// Mean of a sample and its standard error (0 for fewer than two values).
struct ZqSampleMean {
  double mean = 0.0;
  double standardError = 0.0;
};
ZqSampleMean ZqMeanOf(const std::vector<double>& values);

// Largest distance between the sample's distribution function and `cdf`
// (Kolmogorov's statistic); the sample is sorted on the way.
double ZqKolmogorovDistance(std::vector<double>& sample, const std::function<double(double)>& cdf);
// The same distance taken only at the given points: the largest difference
// between the share of the sample at or below a point and cdf there (for a
// sampler that draws only certain values, e.g. the edges of its table).
double ZqKolmogorovDistanceAt(std::vector<double>& sample, const std::function<double(double)>& cdf,
                              const std::vector<double>& points);
// The distance a sample of n from the distribution exceeds with probability
// 0.001 (1.95 / sqrt(n), the asymptotic Kolmogorov quantile).
double ZqKolmogorovBound(std::size_t n);

// n + 1 edges from min to max, evenly spaced or log-spaced.
std::vector<double> ZqLinearEdges(double min, double max, int bins);
std::vector<double> ZqLogEdges(double min, double max, int bins);
// A sample as a density histogram ("steps": x the low edges, the last edge
// closing the last bin): count / (sample size x bin width) x scale, so that
// with scale 1 it integrates to the share of the sample within the edges.
ZqValidationSeries ZqDensityHistogram(const std::string& label, const std::vector<double>& sample,
                                      const std::vector<double>& edges, double scale = 1.0);
// A number printed with a printf format, for the names of checks.
std::string ZqFormatted(const char* format, double x);

// A function sampled at the points as a "line".
ZqValidationSeries ZqCurve(const std::string& label, const std::vector<double>& x,
                           const std::function<double(double)>& f);

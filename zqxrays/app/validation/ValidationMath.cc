/*
 * Integrates functions, turns densities and samples into curves, and measures how far a sample
 * lies from an expected distribution. Integrals over wide ranges go through a change of variable
 * to ln x and then use the plain Simpson rule. The edge builders serve both as nodes for the
 * tabulated distribution function and as bins for histograms, whose lookups rely on ascending
 * order. No state is kept between calls, but the two Kolmogorov distances sort the caller's vector
 * in place, so any pairing of its order with other data is lost.
 */
#include "zqxrays/app/validation/ValidationMath.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>

double ZqSimpson(const std::function<double(double)>& f, double a, double b, int intervals) {
  // Simpson's rule works on pairs of intervals, so an odd count is raised by one (5 becomes 6) and
  // anything below 2 becomes 2.
  const int n = std::max(2, intervals + intervals % 2);
  const double h = (b - a) / n;
  double sum = f(a) + f(b);
  for (int i = 1; i < n; ++i) {
    // The weights run 1, 4, 2, 4, ..., 4, 1; the two ends were already added with weight 1.
    sum += (i % 2 == 1 ? 4.0 : 2.0) * f(a + i * h);
  }
  return sum * h / 3.0;
}

double ZqLogSimpson(const std::function<double(double)>& f, double a, double b, int intervals) {
  return ZqSimpson(
      [&f](double u) {
        // With u = ln x, dx = x du, which is where the extra factor x comes from.
        const double x = std::exp(u);
        return x * f(x);
      },
      std::log(a), std::log(b), intervals);
}

std::function<double(double)> ZqDistributionOf(const std::function<double(double)>& density,
                                               double a, double b, int points, bool logSpacing) {
  // The edge builders count bins, one fewer than nodes, so at least 2 points are needed.
  std::vector<double> x =
      logSpacing ? ZqLogEdges(a, b, points - 1) : ZqLinearEdges(a, b, points - 1);
  std::vector<double> cumulative(x.size(), 0.0);
  double previous = density(x[0]);
  for (std::size_t i = 1; i < x.size(); ++i) {
    const double current = density(x[i]);
    cumulative[i] = cumulative[i - 1] + 0.5 * (previous + current) * (x[i] - x[i - 1]);
    previous = current;
  }
  const double total = cumulative.back();
  for (double& c : cumulative) {
    c /= total;
  }
  return [x = std::move(x), cumulative = std::move(cumulative)](double t) {
    // Written as a negation so that a NaN also ends here and does not reach the search below.
    if (!(t > x.front())) {
      return 0.0;
    }
    if (t >= x.back()) {
      return 1.0;
    }
    // This finds the first node above t. The two early returns keep t inside the range, so i is at
    // least 1 and at most the last index, and both neighbours exist.
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), t) - x.begin());
    const double f = (t - x[i - 1]) / (x[i] - x[i - 1]);
    return cumulative[i - 1] + f * (cumulative[i] - cumulative[i - 1]);
  };
}

ZqSampleMean ZqMeanOf(const std::vector<double>& values) {
  ZqSampleMean result;
  const double n = static_cast<double>(values.size());
  if (values.empty()) {
    return result;
  }
  double sum = 0.0;
  for (double x : values) {
    sum += x;
  }
  result.mean = sum / n;
  if (values.size() > 1) {
    double squares = 0.0;
    for (double x : values) {
      squares += (x - result.mean) * (x - result.mean);
    }
    // Dividing by n - 1 gives the sample variance, and dividing by n again gives that of the mean.
    // The values 1 and 3 have mean 2, squares 2 and a standard error of 1.
    result.standardError = std::sqrt(squares / (n - 1.0) / n);
  }
  return result;
}

double ZqKolmogorovDistance(std::vector<double>& sample, const std::function<double(double)>& cdf) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double distance = 0.0;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const double f = cdf(sample[i]);
    // The sample's distribution function jumps from i / n to (i + 1) / n at this value, so both
    // sides of the step are compared. A single value with cdf 0.3 gives max(0.3, 0.7) = 0.7.
    distance = std::max({distance, std::abs(f - i / n), std::abs((i + 1) / n - f)});
  }
  return distance;
}

double ZqKolmogorovDistanceAt(std::vector<double>& sample, const std::function<double(double)>& cdf,
                              const std::vector<double>& points) {
  std::sort(sample.begin(), sample.end());
  const double n = static_cast<double>(sample.size());
  double distance = 0.0;
  for (double p : points) {
    // Values equal to p are counted: for 1, 2, 2, 3 and p = 2 the share is 3/4.
    const auto atOrBelow = std::upper_bound(sample.begin(), sample.end(), p) - sample.begin();
    distance = std::max(distance, std::abs(static_cast<double>(atOrBelow) / n - cdf(p)));
  }
  return distance;
}

double ZqKolmogorovBound(std::size_t n) {
  // An empty sample is treated as one value, which avoids a division by zero. For 10,000 values
  // the bound is 0.0195.
  return 1.95 / std::sqrt(static_cast<double>(std::max<std::size_t>(n, 1)));
}

std::vector<double> ZqLinearEdges(double min, double max, int bins) {
  std::vector<double> edges;
  for (int i = 0; i <= bins; ++i) {
    edges.push_back(min + (max - min) * i / bins);
  }
  return edges;
}

std::vector<double> ZqLogEdges(double min, double max, int bins) {
  std::vector<double> edges;
  for (int i = 0; i <= bins; ++i) {
    // Two bins from 1 to 100 give the edges 1, 10 and 100. Both limits must be above zero.
    edges.push_back(min * std::pow(max / min, static_cast<double>(i) / bins));
  }
  return edges;
}

ZqValidationSeries ZqDensityHistogram(const std::string& label, const std::vector<double>& sample,
                                      const std::vector<double>& edges, double scale) {
  std::vector<double> counts(edges.size() - 1, 0.0);
  for (double x : sample) {
    const auto it = std::upper_bound(edges.begin(), edges.end(), x);
    // Bins include their low edge: with edges 1, 10, 100 the value 10 falls in the second bin. The
    // value 100 has no edge above it and is put in the last bin by the branch below.
    if (it != edges.begin() && it != edges.end()) {
      counts[static_cast<std::size_t>(it - edges.begin()) - 1] += 1.0;
    } else if (x == edges.back()) {
      counts.back() += 1.0;
    }
  }
  ZqValidationSeries series{label, "steps", edges, {}};
  // The size counts values outside the edges too, so these lower the histogram's integral instead
  // of being normalised away.
  const double n = std::max<double>(1.0, static_cast<double>(sample.size()));
  for (std::size_t i = 0; i < counts.size(); ++i) {
    series.y.push_back(counts[i] / (n * (edges[i + 1] - edges[i])) * scale);
  }
  return series;
}

std::string ZqFormatted(const char* format, double x) {
  // Longer results are cut to 63 characters, since snprintf always ends the text within the
  // buffer.
  char text[64];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

ZqValidationSeries ZqCurve(const std::string& label, const std::vector<double>& x,
                           const std::function<double(double)>& f) {
  ZqValidationSeries series{label, "line", x, {}};
  for (double xi : x) {
    series.y.push_back(f(xi));
  }
  return series;
}

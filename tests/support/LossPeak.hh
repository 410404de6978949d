// The most probable value and the full width at half maximum of a sample of
// energy losses: a histogram of bins of a fortieth of the interquartile range,
// smoothed over five bins; the peak is the vertex of a least-squares parabola
// through the smoothed bins within a quarter of that range around the highest
// one, the half-maximum points are interpolated linearly between bins.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The least-squares parabola y = c0 + c1 x + c2 x^2 through points (normal
// equations solved by Cramer's rule).
struct Parabola {
  double c0, c1, c2;
};
inline Parabola FitParabola(const std::vector<double>& x, const std::vector<double>& y) {
  double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (int k = 0; k < 5; ++k) {
      s[k] += std::pow(x[i], k);
    }
    for (int k = 0; k < 3; ++k) {
      t[k] += std::pow(x[i], k) * y[i];
    }
  }
  auto det = [](double a, double b, double c, double d, double e, double f, double g, double h,
                double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double d = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
  return {det(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d,
          det(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d,
          det(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d};
}

struct LossPeak {
  double mostProbable = 0.0;
  double fwhm = 0.0;
  double mean = 0.0;
};

inline LossPeak FindLossPeak(std::vector<double> losses) {
  LossPeak peak;
  double sum = 0.0;
  for (double x : losses) {
    sum += x;
  }
  peak.mean = sum / losses.size();
  std::sort(losses.begin(), losses.end());
  const double q1 = losses[losses.size() / 4];
  const double q3 = losses[3 * losses.size() / 4];
  const double bin = (q3 - q1) / 40.0;
  const double low = losses.front();
  const std::size_t bins = static_cast<std::size_t>((q3 + 4.0 * (q3 - q1) - low) / bin) + 1;
  std::vector<double> counts(bins, 0.0);
  for (double x : losses) {
    const std::size_t b = static_cast<std::size_t>((x - low) / bin);
    if (b < bins) {
      counts[b] += 1.0;
    }
  }
  std::vector<double> smooth(bins, 0.0);
  for (std::size_t b = 2; b + 2 < bins; ++b) {
    smooth[b] = (counts[b - 2] + counts[b - 1] + counts[b] + counts[b + 1] + counts[b + 2]) / 5.0;
  }
  const std::size_t top = std::max_element(smooth.begin(), smooth.end()) - smooth.begin();
  auto center = [&](std::size_t b) { return low + bin * (b + 0.5); };
  std::vector<double> xs, ys;
  for (std::size_t b = top > 10 ? top - 10 : 0; b <= top + 10 && b < bins; ++b) {
    xs.push_back(center(b) - center(top));
    ys.push_back(smooth[b]);
  }
  const Parabola fit = FitParabola(xs, ys);
  const double c0 = fit.c0, c1 = fit.c1, c2 = fit.c2;
  const double vertex = -c1 / (2.0 * c2);
  peak.mostProbable = center(top) + vertex;
  const double half = 0.5 * (c0 + c1 * vertex + c2 * vertex * vertex);
  auto crossing = [&](int step) {
    std::size_t b = top;
    while (b > 0 && b + 1 < bins && smooth[b] > half) {
      b += step;
    }
    const std::size_t inner = b - step;
    return center(inner) + step * bin * (smooth[inner] - half) / (smooth[inner] - smooth[b]);
  };
  peak.fwhm = crossing(1) - crossing(-1);
  return peak;
}

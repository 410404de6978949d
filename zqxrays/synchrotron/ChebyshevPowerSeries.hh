// A Chebyshev series c[0] / 2 + sum_k c[k] T_k(t) for t in [-1, 1], evaluated
// through its power-basis form sum_k p[k] t^k with Estrin's scheme: pairs
// p[2i] + p[2i+1] t, then pairs of those joined by t^2, then by t^4, and so
// on. The products of one level are independent of one another, so N terms
// take about log2(N) multiply-add steps where the Clenshaw recurrence takes N
// serial ones. For series whose coefficients fall off quickly the power
// coefficients stay of the size of the function, and the two evaluations
// agree to a few units in the last place.
//
// The power coefficients are made from the Chebyshev coefficients, which stay
// the source of truth, once, at compile time and exactly: every coefficient is
// taken as an integer multiple of 2^-106 (checked), the power coefficient
// p[k] = sum_j c'[j] T_j[k] (c'[0] = c[0] / 2, T_j[k] the integer coefficients
// of T_j) is summed in 128-bit integers in that unit, and each sum is rounded
// once to the nearest double.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>

template <std::size_t N> class ZqChebyshevPowerSeries {
  static_assert(N >= 1 && N <= 32, "the exact conversion is checked for up to 32 terms");

public:
  // From M <= N Chebyshev coefficients c[0] .. c[M-1]; the rest are 0.
  template <std::size_t M>
  constexpr explicit ZqChebyshevPowerSeries(const double (&chebyshev)[M])
      : fChebyshev(Padded(chebyshev)), fPower(ToPower(fChebyshev)) {}

  // The value of the series at t (meant for t in [-1, 1]).
  double operator()(double t) const {
    std::array<double, kLevels> powers{}; // t, t^2, t^4, ...
    powers[0] = t;
    for (std::size_t level = 1; level < kLevels; ++level) {
      powers[level] = powers[level - 1] * powers[level - 1];
    }
    return Estrin<0, N>(powers);
  }

  constexpr const std::array<double, N>& Chebyshev() const { return fChebyshev; }
  constexpr const std::array<double, N>& Power() const { return fPower; }

private:
  __extension__ typedef __int128 Fixed; // a multiple of 2^-106
  static constexpr double kUnit = 0x1p-106;

  // The largest power of two below n (n >= 2).
  static constexpr std::size_t LowerHalf(std::size_t n) {
    std::size_t half = 1;
    while (2 * half < n) {
      half *= 2;
    }
    return half;
  }
  static constexpr std::size_t Log2(std::size_t n) { return n <= 1 ? 0 : 1 + Log2(n / 2); }
  static constexpr std::size_t kLevels = N <= 1 ? 1 : Log2(LowerHalf(N)) + 1;

  // The sum of fPower[First + i] t^i for i < Count: the lower part, a power of
  // two of terms, plus t^(its size) times the upper part. Inlined whole, so
  // that the caller's code is one tree of independent multiply-adds.
  template <std::size_t First, std::size_t Count>
  [[gnu::always_inline]] double Estrin(const std::array<double, kLevels>& powers) const {
    if constexpr (Count == 1) {
      return fPower[First];
    } else {
      constexpr std::size_t half = LowerHalf(Count);
      return Estrin<First, half>(powers) +
             Estrin<First + half, Count - half>(powers) * powers[Log2(half)];
    }
  }

  template <std::size_t M>
  static constexpr std::array<double, N> Padded(const double (&chebyshev)[M]) {
    static_assert(M >= 1 && M <= N, "more Chebyshev coefficients than terms");
    std::array<double, N> padded{};
    for (std::size_t k = 0; k < M; ++k) {
      padded[k] = chebyshev[k];
    }
    return padded;
  }

  static constexpr double Magnitude(Fixed value) {
    return static_cast<double>(value < 0 ? -value : value);
  }

  static constexpr Fixed ToFixed(double value) {
    const double scaled = value / kUnit;
    if (!(scaled < 0x1p126 && scaled > -0x1p126)) {
      throw std::domain_error("Chebyshev coefficient too large for the exact conversion");
    }
    const auto fixed = static_cast<Fixed>(scaled);
    if (static_cast<double>(fixed) != scaled) {
      throw std::domain_error("Chebyshev coefficient not a multiple of 2^-106");
    }
    return fixed;
  }

  static constexpr std::array<double, N> ToPower(const std::array<double, N>& chebyshev) {
    // Integer coefficients of T_0 .. T_(N-1): T_j = 2 t T_(j-1) - T_(j-2).
    std::array<std::array<Fixed, N>, N> t{};
    t[0][0] = 1;
    if constexpr (N > 1) {
      t[1][1] = 1;
    }
    for (std::size_t j = 2; j < N; ++j) {
      for (std::size_t k = 0; k < N; ++k) {
        t[j][k] = (k > 0 ? 2 * t[j - 1][k - 1] : 0) - t[j - 2][k];
      }
    }
    std::array<double, N> power{};
    for (std::size_t k = 0; k < N; ++k) {
      Fixed sum = 0;
      for (std::size_t j = k; j < N; ++j) {
        const Fixed c = ToFixed(j == 0 ? 0.5 * chebyshev[0] : chebyshev[j]);
        // Each product below 2^121 units, so that the sum of at most 32 of
        // them stays inside 128 bits.
        if (Magnitude(c) * Magnitude(t[j][k]) >= 0x1p121) {
          throw std::domain_error("Chebyshev term too large for the exact conversion");
        }
        sum += c * t[j][k];
      }
      power[k] = static_cast<double>(sum) * kUnit;
    }
    return power;
  }

  std::array<double, N> fChebyshev;
  std::array<double, N> fPower;
};

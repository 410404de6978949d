// XTR radiators on small table grids, built fast enough for many tests, and
// the node-by-node comparison of their tables.
#pragma once

#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

// A radiator on small grids (7 Lorentz factors over the whole range, 12
// photon-energy and angle nodes), built with the given number of threads;
// with `scalar` its stack factors come one by one from GetStackFactor.
template <class Radiator> class Small : public Radiator {
public:
  template <class... Args>
  explicit Small(bool scalar, Args&&... args)
      : Radiator(std::forward<Args>(args)...), fScalar(scalar) {
    this->fTotBin = 7;
    this->fBinTR = 12;
    this->fProtonEnergyGrid = std::make_shared<ZqPhysicsLogVector>(
        this->fMinProtonTkin, this->fMaxProtonTkin, static_cast<std::size_t>(this->fTotBin));
    this->fPhotonEnergyGrid = std::make_shared<ZqPhysicsLogVector>(
        this->fTheMinEnergyTR, this->fTheMaxEnergyTR, static_cast<std::size_t>(this->fBinTR));
  }
  void GetStackFactors(double energy, double gamma, const double* varAngles, double* factors,
                       std::size_t count) const override {
    if (fScalar) {
      ZqVXTRenergyLoss::GetStackFactors(energy, gamma, varAngles, factors, count);
    } else {
      Radiator::GetStackFactors(energy, gamma, varAngles, factors, count);
    }
  }

private:
  bool fScalar;
};

// Every node of two tables: the same abscissae, values within `tolerance`
// relative (0: identical).
inline void ExpectSameTable(const ZqPhysicsTable& a, const ZqPhysicsTable& b, double tolerance,
                            const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ZqPhysicsVector& u = *a(i);
    const ZqPhysicsVector& v = *b(i);
    ASSERT_EQ(u.GetVectorLength(), v.GetVectorLength()) << what << " vector " << i;
    for (std::size_t j = 0; j < u.GetVectorLength(); ++j) {
      ASSERT_EQ(u.Energy(j), v.Energy(j)) << what << " vector " << i << " node " << j;
      const double scale = std::max(std::abs(u(j)), std::abs(v(j)));
      if (tolerance == 0.0) {
        ASSERT_EQ(u(j), v(j)) << what << " vector " << i << " node " << j;
      } else {
        ASSERT_LE(std::abs(u(j) - v(j)), tolerance * scale)
            << what << " vector " << i << " node " << j << ": " << u(j) << " vs " << v(j);
      }
    }
  }
}

// The energy tables, the angle-for-energy banks and, with `global`, the global angle tables.
inline void ExpectSameTables(const ZqVXTRenergyLoss& a, const ZqVXTRenergyLoss& b, double tolerance,
                             const std::string& kind, bool global = true) {
  ExpectSameTable(*a.GetEnergyTable(), *b.GetEnergyTable(), tolerance, kind + " energy table");
  if (global) {
    ExpectSameTable(*a.GetGlobalAngleTable(), *b.GetGlobalAngleTable(), tolerance,
                    kind + " global angle table");
  }
  ASSERT_EQ(a.GetAngleTableBank().size(), b.GetAngleTableBank().size()) << kind;
  for (std::size_t i = 0; i < a.GetAngleTableBank().size(); ++i) {
    ExpectSameTable(*a.GetAngleTableBank()[i], *b.GetAngleTableBank()[i], tolerance,
                    kind + " angle table of bin " + std::to_string(i));
  }
}

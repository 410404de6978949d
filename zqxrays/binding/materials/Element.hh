// A chemical element with the data of the xraylib database: atomic number,
// symbol, name, molar mass and the density of the pure element. Elements are
// singletons by atomic number, built on first request and kept for the run;
// they are requested while materials are built, on one thread, and only read
// afterwards.
#pragma once

#include "zqxrays/binding/support/Types.hh"

class ZqElement {
public:
  // Highest atomic number for which xraylib has weights, densities and
  // photo-absorption cross sections.
  static constexpr int kMaxZ = 98;

  // The element of atomic number Z (1 to kMaxZ), or null with a warning ("mat001").
  static const ZqElement* GetElement(int Z);
  // The element of a symbol such as "Xe" (case-sensitive), or null with a warning ("mat001").
  static const ZqElement* GetElement(const ZqString& symbol);

  ZqElement(const ZqElement&) = delete;
  ZqElement& operator=(const ZqElement&) = delete;

  double GetZ() const { return fZ; }
  int GetZasInt() const { return fZ; }
  const ZqString& GetSymbol() const { return fSymbol; }
  const ZqString& GetName() const { return fName; }
  // Molar mass in internal units (g/mole times CLHEP::g / CLHEP::mole).
  double GetA() const { return fA; }
  // Density of the pure element at its natural state (internal units).
  double GetDensity() const { return fDensity; }

private:
  explicit ZqElement(int Z);

  int fZ;
  ZqString fSymbol;
  ZqString fName;
  double fA;
  double fDensity;
};

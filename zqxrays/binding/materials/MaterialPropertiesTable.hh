// Named properties of a material for the optical processes: vectors over photon
// energy (MeV) such as "RINDEX", and constants such as "SCINTILLATIONYIELD".
// The table owns its vectors.
//
// Threads: filled during set-up, then read by any number of threads. The one
// exception is GetProperty("GROUPVEL"), which stores the group velocity on its
// first request: ask for it during set-up if threads will.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <map>
#include <memory>
#include <vector>

class ZqPhysicsOrderedFreeVector;

class ZqMaterialPropertiesTable {
public:
  ZqMaterialPropertiesTable();
  ~ZqMaterialPropertiesTable();
  ZqMaterialPropertiesTable(const ZqMaterialPropertiesTable&) = delete;
  ZqMaterialPropertiesTable& operator=(const ZqMaterialPropertiesTable&) = delete;

  // Adds (or replaces) a vector from points with strictly increasing energies.
  // Refused with a warning, returning null, when empty, of unequal lengths or
  // not increasing.
  ZqPhysicsOrderedFreeVector* AddProperty(const ZqString& key, const std::vector<double>& energies,
                                          const std::vector<double>& values);
  // Takes ownership of a ready vector (which may be empty).
  void AddProperty(const ZqString& key, ZqPhysicsOrderedFreeVector* vector);
  void RemoveProperty(const ZqString& key);
  // The named vector or null; a missing "GROUPVEL" is computed from "RINDEX".
  ZqPhysicsOrderedFreeVector* GetProperty(const ZqString& key);

  void AddConstProperty(const ZqString& key, double value);
  void RemoveConstProperty(const ZqString& key);
  bool ConstPropertyExists(const ZqString& key) const;
  // The named constant; a missing key is reported ("mat202") and 0.0 returned.
  double GetConstProperty(const ZqString& key) const;

  // The group velocity c / (n + E dn/dE) in mm/ns at the "RINDEX" energies,
  // stored as "GROUPVEL"; null without a "RINDEX" with points.
  ZqPhysicsOrderedFreeVector* SetGROUPVEL();

private:
  std::map<ZqString, std::unique_ptr<ZqPhysicsOrderedFreeVector>> fVectors;
  std::map<ZqString, double> fConstants;
};

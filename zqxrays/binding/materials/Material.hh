// A material of the stand-in host: a named mixture of elements by mass fraction
// at a density, with its state, derived atom and electron densities, its
// photo-absorption table and an optional table of optical properties.
// Materials are registered in one global table in creation order (the index of
// a material is its position there) and live until the program ends.
//
// Threads: materials are built during set-up, on one thread; afterwards they
// (and their photo-absorption and property tables) are only read, by any
// number of threads.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class ZqElement;
class ZqMaterialPropertiesTable;
class ZqSandiaTable;

class ZqMaterial {
public:
  // A mixture of elements by mass fraction (the fractions sum to 1 within 1e-6;
  // repeated elements are merged, elements of fraction 0 left out).
  static ZqMaterial* Build(const ZqString& name, double density,
                           const std::vector<std::pair<const ZqElement*, double>>& massFractions,
                           ZqState state = kStateUndefined);
  // A compound of xraylib's NIST list, by its name there ("Water, Liquid") or by
  // a synonym given in brackets in that name ("Mylar", "Teflon"). The material
  // takes the list's name, density and published mean excitation energy; an
  // existing material of that name is returned as it is. An undefined state is
  // inferred from name and density.
  static ZqMaterial* BuildNist(const ZqString& nistName, ZqState state = kStateUndefined);
  // The names of xraylib's NIST list, in its order.
  static std::vector<ZqString> GetNistNames();
  // The list's name of a NIST name or synonym that BuildNist accepts, or an
  // empty string for any other name.
  static ZqString FindNistName(const ZqString& nameOrSynonym);
  // A compound of a chemical formula such as "C2H4", "CO2" or "Ca(OH)2"
  // (decimal counts and nested brackets allowed).
  static ZqMaterial* BuildFromFormula(const ZqString& name, const ZqString& formula, double density,
                                      ZqState state);
  // A pure element by symbol; a density <= 0 takes xraylib's density of the element.
  static ZqMaterial* BuildElementary(const ZqString& name, const ZqString& symbol, double density,
                                     ZqState state);

  // The material of this name, or null (with a warning "mat007" if asked).
  static ZqMaterial* GetMaterial(const ZqString& name, bool warning = true);
  static const std::vector<ZqMaterial*>* GetMaterialTable();
  static std::size_t GetNumberOfMaterials();

  ZqMaterial(const ZqMaterial&) = delete;
  ZqMaterial& operator=(const ZqMaterial&) = delete;

  const ZqString& GetName() const { return fName; }
  std::size_t GetIndex() const { return fIndex; }
  ZqState GetState() const { return fState; }
  double GetDensity() const { return fDensity; }
  // Electrons per mm^3.
  double GetElectronDensity() const { return fElectronDensity; }
  // Atoms per mm^3, in all and per element.
  double GetTotNbOfAtomsPerVolume() const { return fTotNbOfAtomsPerVolume; }
  const double* GetVecNbOfAtomsPerVolume() const { return fVecNbOfAtomsPerVolume.data(); }

  std::size_t GetNumberOfElements() const { return fElements.size(); }
  const ZqElement* GetElement(std::size_t i) const { return fElements[i]; }
  const std::vector<const ZqElement*>& GetElementVector() const { return fElements; }
  // Mass fractions, in the order of the element vector.
  const double* GetFractionVector() const { return fFractions.data(); }
  // The published mean excitation energy I (MeV) of a NIST compound
  // (ZqNistMeanExcitationEnergy); 0 for every other material, whose I the
  // energy-loss formulas take from its elements.
  double GetMeanExcitationEnergy() const { return fMeanExcitationEnergy; }

  ZqMaterialPropertiesTable* GetMaterialPropertiesTable() const { return fProperties.get(); }
  // Takes ownership of the table and deletes the previous one.
  void SetMaterialPropertiesTable(ZqMaterialPropertiesTable* table);
  const ZqSandiaTable* GetSandiaTable() const { return fSandiaTable.get(); }

private:
  ZqMaterial(const ZqString& name, double density, std::vector<const ZqElement*> elements,
             std::vector<double> fractions, ZqState state);
  ~ZqMaterial();
  friend struct ZqMaterialRegistry;

  ZqString fName;
  std::size_t fIndex;
  ZqState fState;
  double fDensity;
  std::vector<const ZqElement*> fElements;
  std::vector<double> fFractions;
  std::vector<double> fVecNbOfAtomsPerVolume;
  double fTotNbOfAtomsPerVolume = 0.0;
  double fElectronDensity = 0.0;
  double fMeanExcitationEnergy = 0.0; // MeV; 0: not published
  std::unique_ptr<ZqMaterialPropertiesTable> fProperties;
  std::unique_ptr<ZqSandiaTable> fSandiaTable;
};

// What a sensitive layer makes of the charged particles that cross it and of
// its deposit: the straggling of their collision losses, the largest transfer
// that stays in it, and the chamber read-out of its charge (optional).
//
// Straggling: "pai", the photo-absorption ionisation model of the layer's
// material (ZqPaiTable; particles below its beta gamma of 0.05 take the other
// model), the default for gases; "landau", Landau, Vavilov or Bohr by kappa
// (ZqLandauStraggling), the default otherwise. Either keeps only the energy
// transfers whose delta electron stays in the layer: up to the kinetic energy
// whose range in the material (CSDA, collision and radiative) equals the
// layer's thickness; harder ones are not deposited (the delta electron is
// not followed).
//
// Built once at set-up; immutable, shared by every thread.
#pragma once

#include "zqxrays/host/transport/ChamberReadout.hh"

#include <memory>
#include <optional>

class ZqMaterial;
class ZqPaiTable;

class ZqLayerResponse {
public:
  enum class Straggling { kPai, kLandau };
  struct Settings {
    std::optional<Straggling> straggling; // none: PAI for gases, Landau otherwise
    double thickness = 0.0;               // mm
    std::optional<ZqChamberReadout::Settings> readout;
  };

  static Straggling DefaultStraggling(const ZqMaterial& material);
  // The kinetic energy (MeV) of an electron whose CSDA range in the material is `range` (mm).
  static double ElectronEnergyOfRange(const ZqMaterial& material, double range);

  // `pai`: the material's table, needed with PAI straggling. Throws
  // std::invalid_argument (from the read-out's settings) on bad settings.
  ZqLayerResponse(const ZqMaterial& material, const Settings& settings,
                  std::shared_ptr<const ZqPaiTable> pai);

  const ZqPaiTable* GetPaiTable() const { return fPai.get(); }
  double GetDeltaCut() const { return fDeltaCut; } // MeV
  const ZqChamberReadout* GetReadout() const { return fReadout ? &*fReadout : nullptr; }

private:
  Straggling fStraggling;
  std::shared_ptr<const ZqPaiTable> fPai;
  double fDeltaCut;
  std::optional<ZqChamberReadout> fReadout;
};

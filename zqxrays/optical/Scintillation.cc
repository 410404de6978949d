#include "zqxrays/optical/Scintillation.hh"

#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

namespace {
using ZqPhysicalConstants::kTwoPi;
constexpr double kGaussianCountAbove = 10.0; // mean photon number above which the count is Gaussian
// Largest rise time, in decay times, for which the emission time is drawn by
// rejection; beyond it a photon would need over a hundred tries on average.
constexpr double kMaxRiseOverDecay = 100.0;

// A time constant the emission-time sampling can use: at least 0 and finite.
bool IsUsableTime(double tau) {
  return tau >= 0.0 && !std::isinf(tau);
}

// Running trapezoid integral of a spectrum (photon energy in MeV, relative
// intensity) into `integral`. A spectrum without points or whose first
// intensity is negative (or not a number) leaves the integral empty.
void FillRunningIntegral(const ZqPhysicsOrderedFreeVector* spectrum,
                         ZqPhysicsOrderedFreeVector& integral) {
  if (spectrum == nullptr || spectrum->IsEmpty() || !(spectrum->GetFirstValue() >= 0.0)) {
    return;
  }
  double sum = 0.0;
  integral.InsertValues(spectrum->Energy(0), sum);
  for (std::size_t j = 1; j < spectrum->GetVectorLength(); ++j) {
    sum += (spectrum->Energy(j) - spectrum->Energy(j - 1)) * 0.5 *
           ((*spectrum)[j - 1] + (*spectrum)[j]);
    integral.InsertValues(spectrum->Energy(j), sum);
  }
}

// The per-particle-type yield key; light nuclei have their own, heavier
// nuclei and neutrons (through their recoils) share the ion yield.
const char* ParticleYieldKey(const ZqParticleDefinition* particle) {
  if (particle == ZqProton::ProtonDefinition()) {
    return "PROTONSCINTILLATIONYIELD";
  }
  if (particle == ZqDeuteron::DeuteronDefinition()) {
    return "DEUTERONSCINTILLATIONYIELD";
  }
  if (particle == ZqTriton::TritonDefinition()) {
    return "TRITONSCINTILLATIONYIELD";
  }
  if (particle == ZqAlpha::AlphaDefinition()) {
    return "ALPHASCINTILLATIONYIELD";
  }
  if (particle->GetParticleType() == "nucleus" || particle == ZqNeutron::NeutronDefinition()) {
    return "IONSCINTILLATIONYIELD";
  }
  return "ELECTRONSCINTILLATIONYIELD";
}

void ReportMissingParticleYield() {
  std::ostringstream message;
  message << "\nZqScintillation::PostStepDoIt(): "
          << "Request for scintillation yield for energy deposit and particle type without "
             "correct entry in MaterialPropertiesTable\n"
          << "ScintillationByParticleType requires at minimum that ELECTRONSCINTILLATIONYIELD is "
             "set by the user\n"
          << std::endl;
  ZqException(
      "ZqScintillation::PostStepDoIt", "Scint01", FatalException, message,
      "Missing MaterialPropertiesTable entry - No correct entry in MaterialPropertiesTable");
}
} // namespace

ZqScintillation::ZqScintillation(const ZqString& processName, ZqProcessType type)
    : ZqVRestDiscreteProcess(processName, type) {
  SetProcessSubType(22);
  fpParticleChange = &fParticleChange;
  if (fVerboseLevel > 0) {
    Zqcout << GetProcessName() << " is created " << std::endl;
  }
  try {
    BuildThePhysicsTable();
  } catch (...) {
    ReleaseTables();
    throw;
  }
  fSaturationModel = nullptr;
}

ZqScintillation::~ZqScintillation() {
  ReleaseTables();
}

void ZqScintillation::ReleaseTables() {
  for (ZqPhysicsTable** table : {&fFastSpectrumIntegrals, &fSlowSpectrumIntegrals}) {
    if (*table != nullptr) {
      (*table)->clearAndDestroy();
      delete *table;
      *table = nullptr;
    }
  }
}

void ZqScintillation::BuildThePhysicsTable() {
  if (fFastSpectrumIntegrals != nullptr && fSlowSpectrumIntegrals != nullptr) {
    return;
  }
  const std::vector<ZqMaterial*>& materials = *ZqMaterial::GetMaterialTable();
  const std::size_t count = ZqMaterial::GetNumberOfMaterials();
  if (fFastSpectrumIntegrals == nullptr) {
    fFastSpectrumIntegrals = new ZqPhysicsTable(count);
  }
  if (fSlowSpectrumIntegrals == nullptr) {
    fSlowSpectrumIntegrals = new ZqPhysicsTable(count);
  }
  for (std::size_t i = 0; i < count; ++i) {
    auto fast = std::make_unique<ZqPhysicsOrderedFreeVector>();
    auto slow = std::make_unique<ZqPhysicsOrderedFreeVector>();
    if (ZqMaterialPropertiesTable* properties = materials[i]->GetMaterialPropertiesTable()) {
      FillRunningIntegral(properties->GetProperty("FASTCOMPONENT"), *fast);
      FillRunningIntegral(properties->GetProperty("SLOWCOMPONENT"), *slow);
    }
    fFastSpectrumIntegrals->insertAt(i, fast.release());
    fSlowSpectrumIntegrals->insertAt(i, slow.release());
  }
}

bool ZqScintillation::IsApplicable(const ZqParticleDefinition& particle) {
  return particle.GetParticleName() != "opticalphoton" && !particle.IsShortLived();
}

double ZqScintillation::GetMeanFreePath(const ZqTrack&, double, ZqForceCondition* condition) {
  *condition = StronglyForced;
  return DBL_MAX;
}

double ZqScintillation::GetMeanLifeTime(const ZqTrack&, ZqForceCondition* condition) {
  *condition = Forced;
  return DBL_MAX;
}

void ZqScintillation::SetScintillationByParticleType(bool byParticleType) {
  if (fSaturationModel != nullptr) {
    ZqException("ZqScintillation::SetScintillationByParticleType", "Scint02", JustWarning,
                "Redefinition: Birks Saturation is replaced by ScintillationByParticleType!");
    fSaturationModel = nullptr;
  }
  fYieldByParticleType = byParticleType;
}

void ZqScintillation::SetSaturationModel(ZqEmSaturation* model) {
  if (model != nullptr && fYieldByParticleType) {
    ZqException("ZqScintillation::SetSaturationModel", "Scint08", JustWarning,
                "Birks saturation model refused: the yields are taken by particle type, which "
                "already describe the light of each deposit.");
    return;
  }
  fSaturationModel = model;
}

void ZqScintillation::WarnOnce(const char* origin, const char* code, const ZqString& text) {
  if (fReported.insert(ZqString(code) + text).second) {
    ZqException(origin, code, JustWarning, text);
  }
}

ZqParticleChange* ZqScintillation::AtRestDoIt(const ZqTrack& track, const ZqStep& step) {
  return ZqScintillation::PostStepDoIt(track, step);
}

ZqParticleChange* ZqScintillation::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step) ||
      !fFiniteGuard.Admits("energy deposit", step.GetTotalEnergyDeposit())) {
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }
  const ZqMaterial* material = track.GetMaterial();
  ZqMaterialPropertiesTable* properties =
      material ? material->GetMaterialPropertiesTable() : nullptr;
  if (properties == nullptr) {
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }
  const bool hasFast = properties->GetProperty("FASTCOMPONENT") != nullptr;
  const bool hasSlow = properties->GetProperty("SLOWCOMPONENT") != nullptr;
  if (!hasFast && !hasSlow) {
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }
  if (material->GetIndex() >= fFastSpectrumIntegrals->size()) {
    WarnOnce("ZqScintillation::PostStepDoIt", "Scint07",
             "Material " + material->GetName() +
                 " was created after the scintillation process, so its spectra were not "
                 "tabulated: it does not scintillate.");
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }

  const double edep = step.GetTotalEnergyDeposit();
  const std::optional<double> yield = Yield(track, edep, *properties);
  if (!yield) {
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }
  const double resolutionScale = properties->GetConstProperty("RESOLUTIONSCALE");
  // Yields by particle type already give the photons of this deposit.
  const double mean = fYieldByParticleType ? *yield : *yield * VisibleDeposit(track, step);
  const int number = SamplePhotonCount(mean, resolutionScale);
  if (number <= 0) {
    fParticleChange.SetNumberOfSecondaries(0);
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }
  fParticleChange.SetNumberOfSecondaries(number);
  if (fStackPhotonsFirst && track.GetTrackStatus() == fAlive) {
    fParticleChange.ProposeTrackStatus(fSuspend);
  }

  if (hasFast && hasSlow) {
    const double share = FastShare(*material, *properties);
    const int fastCount = static_cast<int>(number * share);
    EmitComponent(FastComponent(), fastCount, *material, *properties, track, step);
    EmitComponent(SlowComponent(), number - fastCount, *material, *properties, track, step);
  } else {
    EmitComponent(hasFast ? FastComponent() : SlowComponent(), number, *material, *properties,
                  track, step);
  }

  if (fVerboseLevel > 0) {
    Zqcout << "\n Exiting from ZqScintillation::DoIt -- NumberOfSecondaries = "
           << fParticleChange.GetNumberOfSecondaries() << std::endl;
  }
  return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
}

std::optional<double> ZqScintillation::Yield(const ZqTrack& track, double edep,
                                             ZqMaterialPropertiesTable& properties) {
  if (!fYieldByParticleType) {
    return properties.GetConstProperty("SCINTILLATIONYIELD") * fYieldFactor;
  }
  const ZqParticleDefinition* particle = track.GetDefinition();
  const ZqPhysicsOrderedFreeVector* yieldVector =
      properties.GetProperty(ParticleYieldKey(particle));
  if (yieldVector == nullptr) {
    yieldVector = properties.GetProperty("ELECTRONSCINTILLATIONYIELD");
  }
  if (yieldVector == nullptr) {
    ReportMissingParticleYield();
    return std::nullopt;
  }
  const double yield = yieldVector->Value(edep);
  if (fVerboseLevel > 1) {
    Zqcout << "\n"
           << "Particle = " << particle->GetParticleName() << "\n"
           << "Energy Dep. = " << edep << "\n"
           << "Yield = " << yield << "\n"
           << std::endl;
  }
  return yield;
}

double ZqScintillation::VisibleDeposit(const ZqTrack& track, const ZqStep& step) const {
  const double edep = step.GetTotalEnergyDeposit();
  if (fSaturationModel == nullptr) {
    return edep;
  }
  return fSaturationModel->VisibleEnergyDeposition(
      track.GetDefinition(), track.GetMaterialCutsCouple(), step.GetStepLength(), edep,
      step.GetNonIonizingEnergyDeposit());
}

int ZqScintillation::SamplePhotonCount(double mean, double resolutionScale) {
  if (!(mean > kGaussianCountAbove)) {
    return ZqPoissonDeviate(mean);
  }
  const double count = ZqGaussDeviate(mean, resolutionScale * std::sqrt(mean)) + 0.5;
  // Also catches a count that is not a number.
  if (!(count >= 1.0)) {
    return 0;
  }
  if (count >= static_cast<double>(INT_MAX)) {
    WarnOnce("ZqScintillation::PostStepDoIt", "Scint06",
             "The sampled number of scintillation photons of a step exceeds the range of int; it "
             "is clamped to 2147483647.");
    return INT_MAX;
  }
  return static_cast<int>(count);
}

// The fast share of a two-component material: the process's share, or the
// material's "YIELDRATIO" (always read) when the share is left at exactly 1.
// A share above 1 puts every photon into the fast component; one below 0 (or
// not a number) would give a negative fast count, so it is taken as 0 with a
// warning.
double ZqScintillation::FastShare(const ZqMaterial& material,
                                  const ZqMaterialPropertiesTable& properties) {
  const double yieldRatio = properties.GetConstProperty("YIELDRATIO");
  const bool fromMaterial = fFastYieldShare == 1.0;
  const double share = fromMaterial ? yieldRatio : fFastYieldShare;
  if (share >= 0.0) {
    return std::min(share, 1.0);
  }
  std::ostringstream text;
  text << "Fast share " << share
       << (fromMaterial ? " from YIELDRATIO of material " : " set for material ")
       << material.GetName() << " is below 0 or not a number; it is taken as 0.";
  WarnOnce("ZqScintillation::PostStepDoIt", "Scint05", text.str());
  return 0.0;
}

ZqScintillation::Component ZqScintillation::FastComponent() const {
  return {"FASTCOMPONENT", "FASTTIMECONSTANT", "FASTSCINTILLATIONRISETIME", fFastSpectrumIntegrals};
}

ZqScintillation::Component ZqScintillation::SlowComponent() const {
  return {"SLOWCOMPONENT", "SLOWTIMECONSTANT", "SLOWSCINTILLATIONRISETIME", fSlowSpectrumIntegrals};
}

// Reads the component's time constants (even for a count of 0) and emits its photons.
void ZqScintillation::EmitComponent(const Component& component, int count,
                                    const ZqMaterial& material,
                                    const ZqMaterialPropertiesTable& properties,
                                    const ZqTrack& track, const ZqStep& step) {
  double decay = properties.GetConstProperty(component.timeKey);
  const double rise = fUseRiseTime ? properties.GetConstProperty(component.riseKey) : 0.0;
  if (count <= 0) {
    return;
  }
  const auto* integral =
      static_cast<const ZqPhysicsOrderedFreeVector*>((*component.integrals)(material.GetIndex()));
  if (integral->IsEmpty()) {
    WarnOnce("ZqScintillation::PostStepDoIt", "Scint03",
             "Material " + material.GetName() + " has a " + component.spectrumKey +
                 " without a usable spectrum (no points, a negative first intensity, or added "
                 "after the process was built): this component emits no photons.");
    return;
  }
  if (rise == 0.0 && !IsUsableTime(decay)) {
    std::ostringstream text;
    text << "Material " << material.GetName() << " has " << component.timeKey << " = " << decay
         << " ns, not a finite time of at least 0: its photons are emitted without delay.";
    WarnOnce("ZqScintillation::PostStepDoIt", "Scint04", text.str());
    decay = 0.0;
  }
  EmitPhotons(count, *integral, rise, decay, track, step);
}

// The photons of one component. Uniform numbers per photon, in order: energy,
// cos(theta), phi, polarisation angle, point along the step (charged parent
// only), then the delay (one, or two per try of sample_time).
void ZqScintillation::EmitPhotons(int count, const ZqPhysicsOrderedFreeVector& integral,
                                  double rise, double decay, const ZqTrack& track,
                                  const ZqStep& step) {
  const ZqStepPoint* pre = step.GetPreStepPoint();
  const ZqStepPoint* post = step.GetPostStepPoint();
  const CLHEP::Hep3Vector x0 = pre->GetPosition();
  const CLHEP::Hep3Vector chord = post->GetPosition() - x0;
  const double t0 = pre->GetGlobalTime();
  const double length = step.GetStepLength();
  const double meanSpeed = 0.5 * (pre->GetVelocity() + post->GetVelocity()); // mm/ns
  // A neutral parent leaves its energy through its secondaries at the end of the step.
  const bool neutral = track.GetDefinition()->GetPDGCharge() == 0.0;
  const double integralMax = integral.GetLastValue();
  const ZqParticleDefinition* opticalPhoton = ZqOpticalPhoton::OpticalPhoton();

  for (int i = 0; i < count; ++i) {
    const double integralValue = ZqFlatRandom() * integralMax;
    const double energy = integral.GetEnergy(integralValue);
    if (fVerboseLevel > 1) {
      Zqcout << "sampledEnergy = " << energy << std::endl;
      Zqcout << "CIIvalue =        " << integralValue << std::endl;
    }

    const double cost = 1.0 - 2.0 * ZqFlatRandom();
    const double sint = std::sqrt((1.0 - cost) * (1.0 + cost));
    const double phi = kTwoPi * ZqFlatRandom();
    const double sinp = std::sin(phi);
    const double cosp = std::cos(phi);
    const CLHEP::Hep3Vector direction(sint * cosp, sint * sinp, cost);

    // Linear polarisation at a uniform angle in the plane perpendicular to the direction.
    const CLHEP::Hep3Vector theta(cost * cosp, cost * sinp, -sint);
    const CLHEP::Hep3Vector phiHat = direction.cross(theta);
    const double angle = kTwoPi * ZqFlatRandom();
    CLHEP::Hep3Vector polarization = std::cos(angle) * theta + std::sin(angle) * phiHat;
    const double norm = polarization.mag();
    if (norm > 0.0) {
      polarization /= norm;
    }

    // Direction and energy at once: the same particle as from a momentum
    // followed by setting the energy, without the momentum's kinematics.
    auto* photon = new ZqDynamicParticle(opticalPhoton, direction, energy);
    photon->SetPolarization(polarization);

    const double fraction = neutral ? 1.0 : ZqFlatRandom();
    // A particle at rest (zero speed) takes no time to cover a zero length.
    double dt = meanSpeed > 0.0 ? fraction * length / meanSpeed : 0.0;
    dt += rise != 0.0 ? sample_time(rise, decay) : -decay * std::log(ZqFlatRandom());

    auto* secondary = new ZqTrack(photon, t0 + dt, x0 + fraction * chord);
    secondary->SetTouchableHandle(pre->GetTouchableHandle());
    secondary->SetParentID(track.GetTrackID());
    fParticleChange.AddSecondary(secondary);
  }
}

double ZqScintillation::sample_time(double tau1, double tau2) {
  if (!(tau2 > 0.0) || std::isinf(tau2)) {
    // The density narrows to t = 0 as the decay time goes to 0.
    WarnOnce("ZqScintillation::sample_time", "Scint04",
             "Scintillation with a rise time needs a finite decay time above 0: photons are "
             "emitted without delay.");
    return 0.0;
  }
  if (!IsUsableTime(tau1)) {
    WarnOnce("ZqScintillation::sample_time", "Scint04",
             "Scintillation rise time negative or not finite: the rise is ignored and the delay "
             "is the pure exponential decay.");
    return -tau2 * std::log(ZqFlatRandom());
  }
  if (tau1 > kMaxRiseOverDecay * tau2) {
    // The density is that of the sum of two exponential times, of means tau2
    // and tau1 tau2 / (tau1 + tau2): drawn directly, two numbers.
    const double decayTime = -tau2 * std::log(ZqFlatRandom());
    return decayTime - tau2 / (1.0 + tau2 / tau1) * std::log(ZqFlatRandom());
  }
  while (true) {
    const double u1 = ZqFlatRandom();
    const double u2 = ZqFlatRandom();
    const double t = -tau2 * std::log(1.0 - u1);
    const double density =
        std::exp(-t / tau2) * (1.0 - std::exp(-t / tau1)) / tau2 / tau2 * (tau1 + tau2);
    const double envelope = std::exp(-t / tau2) / tau2 * ((tau1 + tau2) / tau2);
    if (u2 <= density / envelope) {
      return t;
    }
  }
}

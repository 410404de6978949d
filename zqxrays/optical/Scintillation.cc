#include "zqxrays/optical/Scintillation.hh"

#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/EventEngine.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/optical/PhotonEmission.hh"
#include "zqxrays/optical/ScintillationGenerator.hh"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

namespace {
constexpr double kGaussianCountAbove = 10.0; // mean photon number above which the count is Gaussian

// A time constant the emission-time sampling can use: at least 0 and finite.
bool IsUsableTime(double tau) {
  // Not-a-number fails the first comparison, so it is refused along with negative and infinite
  // times.
  return tau >= 0.0 && !std::isinf(tau);
}

// Running trapezoid integral of a spectrum (photon energy in MeV, relative
// intensity) into `integral`. A spectrum without points or whose first
// intensity is negative (or not a number) leaves the integral empty.
void FillRunningIntegral(const ZqPhysicsOrderedFreeVector* spectrum,
                         ZqPhysicsOrderedFreeVector& integral) {
  // The comparison is negated so that an intensity that is not a number is turned away too; a
  // plain test for below 0 would let it through.
  if (spectrum == nullptr || spectrum->IsEmpty() || !(spectrum->GetFirstValue() >= 0.0)) {
    return;
  }
  double sum = 0.0;
  integral.InsertValues(spectrum->Energy(0), sum);
  for (std::size_t j = 1; j < spectrum->GetVectorLength(); ++j) {
    // Points at 2 and 4 MeV with intensities 1 and 3 add 2 * 0.5 * 4 = 4. The integral starts at 0
    // and ends at the unnormalised total.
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
  // Has to stay after the light nuclei: one of them whose type is "nucleus" would otherwise take
  // the ion key.
  if (particle->GetParticleType() == "nucleus" || particle == ZqNeutron::NeutronDefinition()) {
    return "IONSCINTILLATIONYIELD";
  }
  // Whatever is not matched above, gammas and muons as well as electrons, uses the electron key,
  // which is also the fallback in Yield.
  return "ELECTRONSCINTILLATIONYIELD";
}

// The light of a particle stopping from a kinetic energy by a yield vector of
// that meaning: none from rest, rising linearly from 0 to the vector's first
// point below it.
double StoppingLight(const ZqPhysicsOrderedFreeVector& yield, double kineticEnergy) {
  if (!(kineticEnergy > 0.0)) {
    return 0.0;
  }
  const double first = yield.GetFirstEnergy();
  if (kineticEnergy < first) {
    return yield.GetFirstValue() * kineticEnergy / first;
  }
  return yield.Value(kineticEnergy);
}

// A step whose photons the particle change cannot hold at once, in a host
// that takes no batches of them.
void ReportPhotonsBeyondBound(const ZqTrack& track, const ZqStep& step, int number) {
  std::ostringstream text;
  text << "A step of " << track.GetDefinition()->GetParticleName() << " depositing "
       << step.GetTotalEnergyDeposit() << " MeV in material " << track.GetMaterial()->GetName()
       << " makes " << number << " scintillation photons, beyond the "
       << ZqParticleChange::GetMaxSecondariesPerStep()
       << " photons that one step may hold (ZqParticleChange::SetMaxSecondariesPerStep), and the "
          "host takes no batches of them (ZqStep::SetSecondaryBatchHandler): raise the bound, "
          "lower the yield, or record generation records instead of photons "
          "(SetRecordGensteps). The step makes none.";
  ZqException("ZqScintillation::PostStepDoIt", "Scint09", FatalException, text.str());
}

// Raised as fatal. Should the run go on all the same, Yield returns nothing and the step ends
// without photons.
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
  // Uses the materials that exist at this moment; PostStepDoIt turns away a material whose index
  // lies beyond the tables.
  BuildThePhysicsTable();
  fSaturationModel = nullptr;
}

ZqScintillation::ZqScintillation(const ZqScintillation& master)
    : ZqVRestDiscreteProcess(master), fSlowSpectrumIntegrals(master.fSlowSpectrumIntegrals),
      fFastSpectrumIntegrals(master.fFastSpectrumIntegrals),
      fStackPhotonsFirst(master.fStackPhotonsFirst), fUseRiseTime(master.fUseRiseTime),
      fYieldFactor(master.fYieldFactor), fFastYieldShare(master.fFastYieldShare),
      fYieldByParticleType(master.fYieldByParticleType), fYieldTable(master.fYieldTable),
      fSaturationModel(master.fSaturationModel), fStepPhotonStreams(master.fStepPhotonStreams),
      fRecordGensteps(master.fRecordGensteps), fFiniteGuard(master.fFiniteGuard),
      fReported(master.fReported) {
  fpParticleChange = &fParticleChange;
}

// Defined here, where ZqEventEngine is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
ZqScintillation::~ZqScintillation() = default;

std::unique_ptr<ZqVProcess> ZqScintillation::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

void ZqScintillation::BuildThePhysicsTable() {
  // A second call returns here, so it does not pick up materials or spectra added since the first.
  if (fFastSpectrumIntegrals != nullptr && fSlowSpectrumIntegrals != nullptr) {
    return;
  }
  const std::vector<ZqMaterial*>& materials = *ZqMaterial::GetMaterialTable();
  const std::size_t count = ZqMaterial::GetNumberOfMaterials();
  if (fFastSpectrumIntegrals == nullptr) {
    fFastSpectrumIntegrals = ZqMakeSharedPhysicsTable(count);
  }
  if (fSlowSpectrumIntegrals == nullptr) {
    fSlowSpectrumIntegrals = ZqMakeSharedPhysicsTable(count);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Every material gets an entry in both tables, left empty when it has no usable spectrum. The
    // material index therefore serves directly as the table index, and readers only have to test
    // IsEmpty.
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
  // The text is part of the key, so two materials with the same problem are each reported, while
  // one material is not reported again at every step.
  if (fReported.First(ZqString(code) + text)) {
    ZqException(origin, code, JustWarning, text);
  }
}

ZqParticleChange* ZqScintillation::AtRestDoIt(const ZqTrack& track, const ZqStep& step) {
  // The qualified name bypasses virtual dispatch: a derived class that overrides PostStepDoIt does
  // not change what happens at rest.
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

  const std::optional<double> yield = Yield(track, step, *properties);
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
  if (fRecordGensteps) {
    fParticleChange.SetNumberOfSecondaries(0); // no photon is held, whatever their number
  } else if (!fParticleChange.DeclareSecondaries(number, step)) {
    ReportPhotonsBeyondBound(track, step, number);
    return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
  }
  if (fStackPhotonsFirst && !fRecordGensteps && track.GetTrackStatus() == fAlive) {
    fParticleChange.ProposeTrackStatus(fSuspend);
  }

  const StepPhotons photons{mean, *material, *properties, track, step};
  if (hasFast && hasSlow) {
    const double share = FastShare(*material, *properties);
    const int fastCount = static_cast<int>(number * share);
    EmitComponent(FastComponent(), fastCount, photons);
    EmitComponent(SlowComponent(), number - fastCount, photons);
  } else {
    EmitComponent(hasFast ? FastComponent() : SlowComponent(), number, photons);
  }

  if (fVerboseLevel > 0) {
    Zqcout << "\n Exiting from ZqScintillation::DoIt -- NumberOfSecondaries = "
           << fParticleChange.GetNumberOfSecondaries() << std::endl;
  }
  return ZqVRestDiscreteProcess::PostStepDoIt(track, step);
}

std::optional<double> ZqScintillation::Yield(const ZqTrack& track, const ZqStep& step,
                                             ZqMaterialPropertiesTable& properties) {
  const double edep = step.GetTotalEnergyDeposit();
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
  // A stopping particle's light from its start energy less that from its end energy.
  const double yield =
      fYieldTable == YieldTable::kStopping
          ? std::max(0.0,
                     StoppingLight(*yieldVector, step.GetPreStepPoint()->GetKineticEnergy()) -
                         StoppingLight(*yieldVector, step.GetPostStepPoint()->GetKineticEnergy()))
          : yieldVector->Value(edep);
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
  // Birks' law reduces the light according to the energy lost per unit length, which is why the
  // step length goes along with the deposit.
  return fSaturationModel->VisibleEnergyDeposition(
      track.GetDefinition(), track.GetMaterialCutsCouple(), step.GetStepLength(), edep,
      step.GetNonIonizingEnergyDeposit());
}

int ZqScintillation::SamplePhotonCount(double mean, double resolutionScale) {
  // A mean of exactly 10 still takes the Poisson branch, and so does one that is not a number.
  if (!(mean > kGaussianCountAbove)) {
    return ZqPoissonDeviate(mean);
  }
  // Adding 0.5 makes the later cast round to the nearest count. A mean of 100 at scale 1 has width
  // 10; a deviate of 93.7 becomes 94.2 and then 94.
  const double count = ZqGaussDeviate(mean, resolutionScale * std::sqrt(mean)) + 0.5;
  // Also catches a count that is not a number.
  if (!(count >= 1.0)) {
    return 0;
  }
  // Tested before the cast, since converting a double outside the range of int is undefined
  // behaviour.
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
  // Not-a-number fails this test as well and falls through to the warning.
  if (share >= 0.0) {
    return std::min(share, 1.0);
  }
  std::ostringstream text;
  text << "Fast share " << share
       << (fromMaterial ? " from YIELDRATIO of material " : " set for material ")
       << material.GetName() << " is below 0 or not a number; it is taken as 0.";
  // The text carries the share and the material, so a different bad value is reported anew.
  WarnOnce("ZqScintillation::PostStepDoIt", "Scint05", text.str());
  return 0.0;
}

ZqScintillation::Component ZqScintillation::FastComponent() const {
  return {1, "FASTCOMPONENT", "FASTTIMECONSTANT", "FASTSCINTILLATIONRISETIME",
          fFastSpectrumIntegrals.get()};
}

ZqScintillation::Component ZqScintillation::SlowComponent() const {
  return {2, "SLOWCOMPONENT", "SLOWTIMECONSTANT", "SLOWSCINTILLATIONRISETIME",
          fSlowSpectrumIntegrals.get()};
}

// Reads the component's time constants (even for a count of 0), writes its
// generation record and emits its photons, or hands the record over.
void ZqScintillation::EmitComponent(const Component& component, int count,
                                    const StepPhotons& photons) {
  const ZqMaterial& material = photons.material;
  double decay = photons.properties.GetConstProperty(component.timeKey);
  const double rise = fUseRiseTime ? photons.properties.GetConstProperty(component.riseKey) : 0.0;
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
  if (rise != 0.0) {
    WarnOfUnusableTimes(rise, decay);
  }

  const ZqStepPoint* pre = photons.step.GetPreStepPoint();
  const ZqStepPoint* post = photons.step.GetPostStepPoint();
  ZqOpticalGenstep genstep;
  genstep.process = ZqOpticalGenstepProcess::Scintillation;
  genstep.materialIndex = material.GetIndex();
  genstep.parentID = photons.track.GetTrackID();
  genstep.charge = photons.track.GetDefinition()->GetPDGCharge();
  genstep.preStepPosition = pre->GetPosition();
  genstep.postStepPosition = post->GetPosition();
  genstep.preStepTime = pre->GetGlobalTime();
  genstep.postStepTime = post->GetGlobalTime();
  genstep.preStepSpeed = pre->GetVelocity();
  genstep.postStepSpeed = post->GetVelocity();
  genstep.stepLength = photons.step.GetStepLength();
  genstep.meanNumberOfPhotons = photons.mean;
  genstep.numberOfPhotons = count;
  genstep.minEnergy = integral->GetFirstEnergy();
  genstep.maxEnergy = integral->GetLastEnergy();
  genstep.component = component.number;
  genstep.riseTime = rise;
  genstep.decayTime = decay;
  if (fStepPhotonStreams || fRecordGensteps) {
    genstep.seed = ZqStreamSeed();
  }
  if (fRecordGensteps) {
    fParticleChange.AddGenstep(genstep);
    return;
  }

  ZqScintillationGenerator generate(genstep, *integral);
  const int verbose = fVerboseLevel;
  ZqEmitPhotons(generate, count, PhotonEngine(genstep), GetPhotonRecords(), fParticleChange,
                pre->GetTouchableHandle(), genstep.parentID,
                [verbose](const ZqScintillationGenerator& made, const ZqGeneratedPhoton& photon) {
                  if (verbose > 1) {
                    Zqcout << "sampledEnergy = " << photon.energy << std::endl;
                    Zqcout << "CIIvalue =        " << made.GetLastIntegralValue() << std::endl;
                  }
                });
}

// The reference may point into fPhotonStream, which the next call restarts, so one component's
// photons must be finished before the next asks for its engine.
CLHEP::HepRandomEngine& ZqScintillation::PhotonEngine(const ZqOpticalGenstep& genstep) {
  if (!fStepPhotonStreams) {
    return ZqThreadEngine();
  }
  if (!fPhotonStream) {
    fPhotonStream = std::make_unique<ZqEventEngine>();
  }
  // Restarting from the record's seed makes the photons depend on the record alone and not on
  // earlier steps, although the engine object is reused.
  fPhotonStream->StartStream(genstep.seed);
  return fPhotonStream->GetEngine();
}

// Repeats the last part of EmitComponent, from the same table and seed but without creating
// tracks. A record whose seed was never drawn cannot give back the photons of its step.
std::vector<ZqGeneratedPhoton>
ZqScintillation::GeneratePhotons(const ZqOpticalGenstep& genstep) const {
  std::vector<ZqGeneratedPhoton> photons;
  const ZqPhysicsTable* table = genstep.component == 1   ? fFastSpectrumIntegrals.get()
                                : genstep.component == 2 ? fSlowSpectrumIntegrals.get()
                                                         : nullptr;
  // The null test must come before the size is read: a component number other than 1 or 2 selects
  // no table.
  if (genstep.process != ZqOpticalGenstepProcess::Scintillation || table == nullptr ||
      genstep.materialIndex >= table->size() || genstep.numberOfPhotons <= 0) {
    return photons;
  }
  const auto* integral =
      static_cast<const ZqPhysicsOrderedFreeVector*>((*table)(genstep.materialIndex));
  if (integral->IsEmpty()) {
    return photons;
  }
  // A local stream leaves both the thread's engine and fPhotonStream as they were, so regenerating
  // photons does not disturb a running simulation.
  ZqEventEngine stream;
  stream.StartStream(genstep.seed);
  ZqScintillationGenerator generate(genstep, *integral);
  photons.reserve(static_cast<std::size_t>(genstep.numberOfPhotons));
  // All photons share one stream, so the third depends on the draws of the first two; they have to
  // be made in order from the first.
  for (int i = 0; i < genstep.numberOfPhotons; ++i) {
    photons.push_back(generate(stream.GetEngine()));
  }
  return photons;
}

void ZqScintillation::WarnOfUnusableTimes(double tau1, double tau2) {
  // The decay time is judged first, because without a usable one there is no delay and the rise no
  // longer matters. Here 0 is refused, whereas without a rise time a decay of 0 is accepted.
  if (!(tau2 > 0.0) || std::isinf(tau2)) {
    WarnOnce("ZqScintillation::sample_time", "Scint04",
             "Scintillation with a rise time needs a finite decay time above 0: photons are "
             "emitted without delay.");
  } else if (!IsUsableTime(tau1)) {
    WarnOnce("ZqScintillation::sample_time", "Scint04",
             "Scintillation rise time negative or not finite: the rise is ignored and the delay "
             "is the pure exponential decay.");
  }
}

double ZqScintillation::sample_time(double tau1, double tau2) {
  WarnOfUnusableTimes(tau1, tau2);
  // Draws from the thread's engine even when the photon streams are switched on.
  return ZqScintillationGenerator::SampleDelay(tau1, tau2, ZqThreadEngine());
}

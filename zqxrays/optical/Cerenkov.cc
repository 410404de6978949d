#include "zqxrays/optical/Cerenkov.hh"

#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/EventEngine.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/optical/CerenkovGenerator.hh"
#include "zqxrays/optical/PhotonEmission.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
using ZqPhysicalConstants::kSpeedOfLight;
// alpha / (hbar c): 369.81 photons per eV per cm, in photons per MeV per mm.
constexpr double kYieldFactor = 3.6981e7;
constexpr double kMinStep = 0.001; // mm; shorter ranges above threshold make no light
constexpr int kCerenkovSubType = 21;
} // namespace

ZqCerenkov::ZqCerenkov(const ZqString& processName, ZqProcessType type)
    : ZqVProcess(processName, type) {
  SetProcessSubType(kCerenkovSubType);
  fpParticleChange = &fParticleChange;
  if (fVerboseLevel > 0) {
    Zqcout << GetProcessName() << " is created " << std::endl;
  }
  BuildThePhysicsTable();
}

// The table is shared through its pointer, so a worker neither rebuilds nor copies it.
// fPhotonStream is left out on purpose: each instance makes its own when needed. fpParticleChange
// has to point at this instance's member, not at the master's.
ZqCerenkov::ZqCerenkov(const ZqCerenkov& master)
    : ZqVProcess(master), fCerenkovIntegrals(master.fCerenkovIntegrals),
      fStackPhotonsFirst(master.fStackPhotonsFirst), fBetaChangeLimit(master.fBetaChangeLimit),
      fPhotonsPerStepLimit(master.fPhotonsPerStepLimit),
      fStepPhotonStreams(master.fStepPhotonStreams), fRecordGensteps(master.fRecordGensteps),
      fFiniteGuard(master.fFiniteGuard) {
  fpParticleChange = &fParticleChange;
}

ZqCerenkov::~ZqCerenkov() = default;

std::unique_ptr<ZqVProcess> ZqCerenkov::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

bool ZqCerenkov::IsApplicable(const ZqParticleDefinition& particle) {
  // Written so that a charge that is not a number counts as charged.
  return particle.GetParticleName() != "chargedblipon" && !particle.IsShortLived() &&
         !(particle.GetPDGCharge() == 0.0);
}

void ZqCerenkov::BuildThePhysicsTable() {
  // A table that exists is kept, so a second call cannot replace the one that the worker instances
  // share.
  if (fCerenkovIntegrals != nullptr) {
    return;
  }
  const std::vector<ZqMaterial*>* materials = ZqMaterial::GetMaterialTable();
  const std::size_t numberOfMaterials = ZqMaterial::GetNumberOfMaterials();
  fCerenkovIntegrals = ZqMakeSharedPhysicsTable(numberOfMaterials);

  for (std::size_t i = 0; i < numberOfMaterials; ++i) {
    // A material without light still gets a vector, an empty one, so that table positions stay
    // equal to material indices. GetAverageNumberOfPhotons reads an empty vector as no photons.
    auto* integrals = new ZqPhysicsOrderedFreeVector();
    ZqMaterialPropertiesTable* properties = (*materials)[i]->GetMaterialPropertiesTable();
    const ZqPhysicsOrderedFreeVector* rindex =
        properties != nullptr ? properties->GetProperty("RINDEX") : nullptr;
    // Only a medium whose smallest index exceeds 1 can radiate at all; a vector
    // without points is taken as no index.
    if (rindex != nullptr && !rindex->IsEmpty() && rindex->GetFirstValue() > 1.0) {
      // Running trapezoid integral of 1/n^2 over photon energy (MeV).
      double previousEnergy = rindex->Energy(0);
      double previousInverseSquare = 1.0 / ((*rindex)[0] * (*rindex)[0]);
      double integral = 0.0;
      integrals->InsertValues(previousEnergy, integral);
      for (std::size_t j = 1; j < rindex->GetVectorLength(); ++j) {
        const double energy = rindex->Energy(j);
        const double inverseSquare = 1.0 / ((*rindex)[j] * (*rindex)[j]);
        // Between 2e-6 and 3e-6 MeV, with n rising from 1.25 to 2, the inverse squares are 0.64
        // and 0.25 and the interval adds 1e-6 * 0.5 * 0.89 = 4.45e-7.
        integral += (energy - previousEnergy) * 0.5 * (previousInverseSquare + inverseSquare);
        integrals->InsertValues(energy, integral);
        previousEnergy = energy;
        previousInverseSquare = inverseSquare;
      }
    }
    fCerenkovIntegrals->insertAt(i, integrals);
  }
}

const ZqPhysicsOrderedFreeVector* ZqCerenkov::IntegralsOf(const ZqMaterial* material) const {
  // A material created after the table was built has an index at or past its size; the test must
  // come before the subscript below.
  if (material == nullptr || fCerenkovIntegrals == nullptr ||
      material->GetIndex() >= fCerenkovIntegrals->size()) {
    return nullptr;
  }
  return static_cast<const ZqPhysicsOrderedFreeVector*>(
      (*fCerenkovIntegrals)[material->GetIndex()]);
}

const ZqPhysicsOrderedFreeVector* ZqCerenkov::RadiatingIndex(const ZqMaterial* material) const {
  // This test goes first because it also turns away a null material, which the next statement
  // dereferences.
  if (IntegralsOf(material) == nullptr) {
    return nullptr;
  }
  ZqMaterialPropertiesTable* properties = material->GetMaterialPropertiesTable();
  if (properties == nullptr) {
    return nullptr;
  }
  const ZqPhysicsOrderedFreeVector* rindex = properties->GetProperty("RINDEX");
  return rindex != nullptr && !rindex->IsEmpty() ? rindex : nullptr;
}

double ZqCerenkov::GetAverageNumberOfPhotons(double charge, double beta, const ZqMaterial* material,
                                             const ZqPhysicsOrderedFreeVector* rindex) const {
  if (!(beta > 0.0 && beta <= DBL_MAX)) {
    return 0.0; // at rest, or a speed that is not finite
  }
  const ZqPhysicsOrderedFreeVector* integrals = IntegralsOf(material);
  if (integrals == nullptr || integrals->IsEmpty() || rindex == nullptr || rindex->IsEmpty()) {
    return 0.0;
  }
  const double inverseBeta = 1.0 / beta;
  const double pMin = rindex->GetFirstEnergy();
  const double pMax = rindex->GetLastEnergy();
  // The first and last values serve as the smallest and largest index, which holds only while n
  // rises with energy.
  const double nMin = rindex->GetFirstValue();
  const double nMax = rindex->GetLastValue();
  const double integralMax = integrals->GetLastValue();

  // The emitting range is where n(E) > 1/beta; with n increasing in E it runs
  // from the threshold energy (or the first energy) to the last energy.
  double dp = 0.0;
  double ge = 0.0;
  if (inverseBeta > nMax) {
    // below threshold at every energy
  } else if (nMin > inverseBeta) {
    // Example: for the vector with n from 1.25 to 2 over 1e-6 MeV and beta = 1, dp is 1e-6 and ge
    // is 4.45e-7, so a unit charge yields 3.6981e7 * 5.55e-7, about 20.5 photons per mm.
    dp = pMax - pMin;
    ge = integralMax;
  } else {
    // Equality with either end of the index range also lands here. Only the part of the integral
    // above the threshold energy counts, hence the subtraction of the value reached there.
    const double thresholdEnergy = rindex->GetEnergy(inverseBeta);
    dp = pMax - thresholdEnergy;
    const double integralMin = integrals->Value(thresholdEnergy);
    ge = integralMax - integralMin;
    if (fVerboseLevel > 0) {
      Zqcout << "CAImin = " << integralMin << std::endl;
      Zqcout << "ge = " << ge << std::endl;
    }
  }
  // Frank-Tamm: the integral of (1 - 1/(beta n)^2) dE over the emitting range.
  return kYieldFactor * charge * charge * (dp - ge * inverseBeta * inverseBeta);
}

double ZqCerenkov::PostStepGetPhysicalInteractionLength(const ZqTrack& track, double,
                                                        ZqForceCondition* condition) {
  *condition = NotForced;
  // Each early return from here on leaves the condition at NotForced with an unlimited length, so
  // the process neither shortens the step nor asks to be invoked for it.
  if (!fFiniteGuard.Admits(track)) {
    return DBL_MAX;
  }

  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  const ZqParticleDefinition* definition = particle->GetDefinition();
  const double kineticEnergy = particle->GetKineticEnergy();
  const double mass = particle->GetMass();
  const double pdgMass = definition->GetPDGMass();

  const ZqMaterial* material = track.GetMaterial();
  const ZqPhysicsOrderedFreeVector* rindex = RadiatingIndex(material);
  if (rindex == nullptr) {
    return DBL_MAX;
  }

  // Written so that a threshold that is not a number goes on.
  const double betaMin = 1.0 / rindex->GetLastValue();
  if (betaMin >= 1.0) {
    return DBL_MAX; // n <= 1 everywhere: the medium cannot radiate
  }
  const double totalEnergy = kineticEnergy + mass;
  const double gamma = totalEnergy / pdgMass;
  // For a largest index of 1.25, betaMin is 0.8 and gammaMin is 1 / sqrt(0.36), about 1.667. The
  // return above for betaMin of 1 or more keeps the root's argument positive.
  const double gammaMin = 1.0 / std::sqrt(1.0 - betaMin * betaMin);
  if (gammaMin > gamma) {
    return DBL_MAX; // below threshold
  }

  // The path the particle can still travel above threshold.
  const ZqMaterialCutsCouple* couple = track.GetMaterialCutsCouple();
  ZqLossTableManager* losses = ZqLossTableManager::Instance();
  // Kinetic energy at threshold: with gammaMin 1.667 an electron needs about 0.667 * 0.511 = 0.341
  // MeV.
  const double thresholdEnergy = (gammaMin - 1.0) * pdgMass;
  const double rangeAboveThreshold = losses->GetRange(definition, kineticEnergy, couple) -
                                     losses->GetRange(definition, thresholdEnergy, couple);
  if (rangeAboveThreshold < kMinStep) {
    return DBL_MAX;
  }
  // A range that is infinite or not a number passes the test above and becomes no limit here.
  double limit =
      rangeAboveThreshold > 0.0 && rangeAboveThreshold < DBL_MAX ? rangeAboveThreshold : DBL_MAX;

  const double beta = particle->GetBeta();
  if (fPhotonsPerStepLimit > 0) {
    const double photonsPerMm =
        GetAverageNumberOfPhotons(definition->GetPDGCharge(), beta, material, rindex);
    if (photonsPerMm > 0.0) {
      // At 20.5 photons per mm, a limit of 100 photons allows a step of about 4.9 mm. The limit
      // bounds the mean only; the count drawn later may exceed it.
      const double step = fPhotonsPerStepLimit / photonsPerMm;
      if (step > 0.0) {
        limit = std::min(limit, step);
      }
    }
  }
  if (fBetaChangeLimit > 0.0) {
    // Energy the particle may lose before beta falls to beta (1 - f), over its
    // stopping power.
    const double f = fBetaChangeLimit;
    const double dedx = losses->GetDEDX(definition, kineticEnergy, couple);
    const double reducedBeta = beta * (1.0 - f);
    // For beta = 0.8 and f = 0.25, beta may fall to 0.6, so gamma goes from 1.667 to 1.25. An
    // electron may then lose 0.417 * 0.511 = 0.213 MeV, which at 0.2 MeV/mm is a step of about
    // 1.06 mm.
    const double step = pdgMass * (gamma - 1.0 / std::sqrt(1.0 - reducedBeta * reducedBeta)) / dedx;
    // The comparison also discards a result that is not a number, so the limit found so far
    // stands.
    if (step > 0.0) {
      limit = std::min(limit, step);
    }
  }

  *condition = StronglyForced;
  // The length only bounds the step. The forced condition is what brings PostStepDoIt into play
  // when another process or a boundary ends the step sooner, since light is made along the whole
  // path.
  return limit;
}

ZqParticleChange* ZqCerenkov::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step)) {
    return &fParticleChange;
  }
  const ZqPhysicsOrderedFreeVector* rindex = RadiatingIndex(track.GetMaterial());
  if (rindex == nullptr) {
    return &fParticleChange;
  }
  const std::optional<ZqOpticalGenstep> genstep = PreGenerate(track, step, *rindex);
  if (!genstep) {
    fParticleChange.SetNumberOfSecondaries(0);
    return &fParticleChange;
  }
  if (fRecordGensteps) {
    fParticleChange.SetNumberOfSecondaries(0);
    fParticleChange.AddGenstep(*genstep);
  } else {
    fParticleChange.SetNumberOfSecondaries(genstep->numberOfPhotons);
    if (fStackPhotonsFirst && track.GetTrackStatus() == fAlive) {
      fParticleChange.ProposeTrackStatus(fSuspend);
    }
    const ZqCerenkovGenerator generate(*genstep, *rindex);
    ZqEmitPhotons(generate, genstep->numberOfPhotons, PhotonEngine(*genstep), GetPhotonRecords(),
                  fParticleChange, step.GetPreStepPoint()->GetTouchableHandle(), genstep->parentID,
                  [](const ZqCerenkovGenerator&, const ZqGeneratedPhoton&) {});
  }

  if (fVerboseLevel > 0) {
    Zqcout << "\n Exiting from ZqCerenkov::DoIt -- NumberOfSecondaries = "
           << fParticleChange.GetNumberOfSecondaries() << std::endl;
  }
  return &fParticleChange;
}

std::optional<ZqOpticalGenstep> ZqCerenkov::PreGenerate(const ZqTrack& track, const ZqStep& step,
                                                        const ZqPhysicsOrderedFreeVector& rindex) {
  const ZqStepPoint* pre = step.GetPreStepPoint();
  const ZqStepPoint* post = step.GetPostStepPoint();
  const ZqMaterial* material = track.GetMaterial();
  ZqOpticalGenstep genstep;
  genstep.process = ZqOpticalGenstepProcess::Cerenkov;
  genstep.materialIndex = material->GetIndex();
  genstep.parentID = track.GetTrackID();
  genstep.charge = track.GetDefinition()->GetPDGCharge();
  genstep.preStepPosition = pre->GetPosition();
  genstep.postStepPosition = post->GetPosition();
  genstep.preStepTime = pre->GetGlobalTime();
  genstep.postStepTime = post->GetGlobalTime();
  genstep.preStepSpeed = pre->GetVelocity();
  genstep.postStepSpeed = post->GetVelocity();
  genstep.stepLength = step.GetStepLength();

  const double beta1 = genstep.preStepSpeed / kSpeedOfLight;
  const double beta2 = genstep.postStepSpeed / kSpeedOfLight;
  // The photon count uses the mean of the speeds at the two ends; the yields at the ends
  // themselves are stored further down for placing the emission points.
  const double beta = 0.5 * (beta1 + beta2);
  const double photonsPerMm = GetAverageNumberOfPhotons(genstep.charge, beta, material, &rindex);
  // Returning before the Poisson draw means that a step without yield takes nothing from the
  // random sequence. It also keeps a slightly negative yield from becoming a negative mean.
  if (photonsPerMm <= 0.0) {
    return std::nullopt;
  }
  // For example, 20.5 photons per mm over 0.5 mm gives a mean of 10.25.
  genstep.meanNumberOfPhotons = photonsPerMm * genstep.stepLength;
  genstep.numberOfPhotons = ZqPoissonDeviate(genstep.meanNumberOfPhotons);
  if (genstep.numberOfPhotons <= 0) {
    return std::nullopt;
  }
  // The seed is drawn only after a positive count, and only when a stream will be started from it.
  // With both settings off there is no extra draw, which leaves the default random sequence as it
  // is.
  if (fStepPhotonStreams || fRecordGensteps) {
    genstep.seed = ZqStreamSeed();
  }

  genstep.minEnergy = rindex.GetFirstEnergy();
  genstep.maxEnergy = rindex.GetLastEnergy();
  genstep.minIndex = rindex.GetFirstValue();
  genstep.maxIndex = rindex.GetLastValue();
  // Yields at the two ends of the step, as they are. Even a rising index gives
  // a slightly negative yield just above threshold, where the tabulated 1/n^2,
  // linear between nodes, lies above the true one; the emission point is then
  // refused where the interpolated yield is negative. When neither end has a
  // positive yield no point could be accepted: the point is then uniform.
  genstep.preStepYield = GetAverageNumberOfPhotons(genstep.charge, beta1, material, &rindex);
  genstep.postStepYield = GetAverageNumberOfPhotons(genstep.charge, beta2, material, &rindex);
  if (genstep.preStepYield <= 0.0 && genstep.postStepYield <= 0.0) {
    genstep.preStepYield = 0.0;
    genstep.postStepYield = 0.0;
  }
  return genstep;
}

// The reference returned is either the thread's engine or this instance's stream, restarted for
// each step. A later call restarts that same stream, so one step's photons must be finished before
// the next step asks.
CLHEP::HepRandomEngine& ZqCerenkov::PhotonEngine(const ZqOpticalGenstep& genstep) {
  if (!fStepPhotonStreams) {
    return ZqThreadEngine();
  }
  if (!fPhotonStream) {
    fPhotonStream = std::make_unique<ZqEventEngine>();
  }
  fPhotonStream->StartStream(genstep.seed);
  return fPhotonStream->GetEngine();
}

// Works on a local stream, so neither the thread's engine nor fPhotonStream moves and the same
// record can be replayed repeatedly. The result depends on the seed, the record and the present
// "RINDEX" vector.
std::vector<ZqGeneratedPhoton> ZqCerenkov::GeneratePhotons(const ZqOpticalGenstep& genstep) const {
  std::vector<ZqGeneratedPhoton> photons;
  // The index is checked against the material table before it is used as a subscript below.
  if (genstep.process != ZqOpticalGenstepProcess::Cerenkov ||
      genstep.materialIndex >= ZqMaterial::GetNumberOfMaterials()) {
    return photons;
  }
  const ZqPhysicsOrderedFreeVector* rindex =
      RadiatingIndex((*ZqMaterial::GetMaterialTable())[genstep.materialIndex]);
  if (rindex == nullptr || genstep.numberOfPhotons <= 0) {
    return photons;
  }
  ZqEventEngine stream;
  stream.StartStream(genstep.seed);
  const ZqCerenkovGenerator generate(genstep, *rindex);
  photons.reserve(static_cast<std::size_t>(genstep.numberOfPhotons));
  // The photons share one stream, so each depends on the draws made before it; they must be
  // generated in sequence from the first.
  for (int i = 0; i < genstep.numberOfPhotons; ++i) {
    photons.push_back(generate(stream.GetEngine()));
  }
  return photons;
}

#include "zqxrays/binding/process/ParticleChange.hh"

#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <algorithm>

namespace {
int gMaxSecondariesPerStep = ZqParticleChange::kDefaultMaxSecondariesPerStep;
} // namespace

void ZqParticleChange::SetMaxSecondariesPerStep(int n) {
  // A negative bound becomes 0, and then a declaration of even 1 is refused.
  gMaxSecondariesPerStep = n > 0 ? n : 0;
}

int ZqParticleChange::GetMaxSecondariesPerStep() {
  return gMaxSecondariesPerStep;
}

// Defined here, where ZqTrack is a complete type, because destroying the unique_ptr elements needs
// it.
ZqParticleChange::ZqParticleChange() = default;
ZqParticleChange::~ZqParticleChange() = default;

void ZqParticleChange::Initialize(const ZqTrack& track) {
  fTrack = &track;
  fSecondaries.clear();
  fPhotons.clear();
  fGensteps.clear();
  fDeclared = 0;
  fToCome = 0;
  fBatchHandler = nullptr;
  fPhotonBatchHandler = nullptr;
  fRefused = false;
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  fEnergy = particle->GetKineticEnergy();
  fDirection = particle->GetMomentumDirection();
  fPolarization = particle->GetPolarization();
  fStatus = track.GetTrackStatus();
  fLocalDeposit = 0.0;
  fNonIonizingDeposit = 0.0;
}

void ZqParticleChange::SetNumberOfSecondaries(int n) {
  fSecondaries.clear();
  fPhotons.clear();
  fToCome = 0;
  fBatchHandler = nullptr;
  fPhotonBatchHandler = nullptr;
  fRefused = n > gMaxSecondariesPerStep;
  if (fRefused) {
    fDeclared = 0;
    ZqException("ZqParticleChange::SetNumberOfSecondaries", "pc003", FatalException,
                "A process declared " + std::to_string(n) +
                    " secondaries for one step, beyond the bound of " +
                    std::to_string(gMaxSecondariesPerStep) +
                    " secondaries per step (ZqParticleChange::SetMaxSecondariesPerStep); the "
                    "step makes none.");
    return;
  }
  fDeclared = n > 0 ? n : 0;
  fSecondaries.reserve(static_cast<std::size_t>(fDeclared));
}

bool ZqParticleChange::DeclareSecondaries(int n, const ZqStep& step) {
  if (n <= gMaxSecondariesPerStep) {
    SetNumberOfSecondaries(n);
    return true;
  }
  if (!step.GetSecondaryBatchHandler()) {
    fSecondaries.clear();
    fDeclared = 0;
    fToCome = 0;
    fRefused = true;
    return false;
  }
  SetNumberOfSecondaries(gMaxSecondariesPerStep);
  fToCome = static_cast<long long>(n) - gMaxSecondariesPerStep;
  fBatchHandler = &step.GetSecondaryBatchHandler();
  fPhotonBatchHandler = &step.GetPhotonBatchHandler();
  return true;
}

bool ZqParticleChange::NextBatch() {
  if (fRefused || fToCome <= 0 || fBatchHandler == nullptr) {
    return false;
  }
  (*fBatchHandler)(fSecondaries);
  fSecondaries.clear();
  if (!fPhotons.empty() && fPhotonBatchHandler != nullptr && *fPhotonBatchHandler) {
    (*fPhotonBatchHandler)(fPhotons);
  }
  fPhotons.clear();
  fDeclared = static_cast<int>(std::min<long long>(fToCome, gMaxSecondariesPerStep));
  fToCome -= fDeclared;
  return true;
}

void ZqParticleChange::AddPhotonBeyondBatch(const ZqGeneratedPhoton& photon) {
  if (NextBatch()) {
    fPhotons.push_back(photon);
  } else if (!fRefused) {
    ZqException("ZqParticleChange::AddPhoton", "pc001", JustWarning,
                "More secondaries than declared with SetNumberOfSecondaries (" +
                    std::to_string(fDeclared) + "); the extra photon is dropped.");
  }
}

void ZqParticleChange::AddBeyondBatch(ZqTrack* secondary) {
  if (NextBatch()) {
    fSecondaries.reserve(static_cast<std::size_t>(fDeclared));
    fSecondaries.emplace_back(secondary);
    return;
  }
  const std::unique_ptr<ZqTrack> owned(secondary);
  if (fRefused) {
    return;
  }
  ZqException("ZqParticleChange::AddSecondary", "pc001", JustWarning,
              "More secondaries than declared with SetNumberOfSecondaries (" +
                  std::to_string(fDeclared) + "); the extra secondary is dropped.");
}

void ZqParticleChange::AddSecondary(ZqDynamicParticle* particle, bool) {
  if (fTrack == nullptr) {
    // Freed before the report, so it does not leak if the report throws.
    delete particle;
    ZqException("ZqParticleChange::AddSecondary", "pc002", JustWarning,
                "A secondary particle was added before Initialize; it is dropped.");
    return;
  }
  auto* secondary = new ZqTrack(particle, fTrack->GetGlobalTime(), fTrack->GetPosition());
  secondary->SetTouchableHandle(fTrack->GetTouchableHandle());
  secondary->SetParentID(fTrack->GetTrackID());
  AddSecondary(secondary);
}

std::vector<std::unique_ptr<ZqTrack>> ZqParticleChange::TakeSecondaries() {
  std::vector<std::unique_ptr<ZqTrack>> taken;
  taken.swap(fSecondaries);
  fDeclared = 0;
  fToCome = 0;
  fBatchHandler = nullptr;
  fPhotonBatchHandler = nullptr;
  fRefused = false;
  return taken;
}

std::vector<ZqOpticalGenstep> ZqParticleChange::TakeGensteps() {
  std::vector<ZqOpticalGenstep> taken;
  taken.swap(fGensteps);
  return taken;
}

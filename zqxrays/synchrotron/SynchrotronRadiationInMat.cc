#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/numerics/Integrator.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {
constexpr int kSynchrotronSubType = 23;
using ZqPhysicalConstants::kPi;
constexpr double kNineSqrt3 = 15.588457268119894;       // 9 sqrt 3
constexpr double kThreeOverFivePi = 0.1909859317102744; // 3 / (5 pi)
constexpr double kSqrtXiStep = 0.01;                    // bin width in sqrt(E / Ecr)
// GetPhotonEnergy falls back on this edge when the draw lies below the last entry, number 199 at
// 1.99^2 = 3.96; the table itself holds no entry for 4.0.
constexpr double kLastEdgeXi = 4.0;                     // (200 / 100)^2
using ZqPhysicalConstants::kKeV;
using ZqPhysicalConstants::kMetre;
constexpr double kAngleKScale = 0.125; // t = s / 8 in GetIntegrandForAngleK
} // namespace

// The entries must keep falling strictly, because both searches stop at the first one not above
// the draw. Their spacing is tied to kSqrtXiStep: entry 1 says that 1 - 0.9428859, or 5.7 % of the
// photons, lie below 0.01^2 = 1e-4 critical energies.
const double ZqSynchrotronRadiationInMat::fIntegralProbabilityOfSR[kIntegralProbabilityBins] = {
    1.0,         0.9428859,   0.9094095,   0.8813971,   0.8565154,   0.8337008,   0.8124961,
    0.7925217,   0.7735517,   0.7554561,   0.7381233,   0.7214521,   0.7053634,   0.6898006,
    0.6747219,   0.6600922,   0.6458793,   0.6320533,   0.6185872,   0.6054579,   0.5926459,
    0.5801347,   0.5679103,   0.5559604,   0.5442736,   0.5328395,   0.5216482,   0.5106904,
    0.4999575,   0.4894415,   0.4791351,   0.4690316,   0.4591249,   0.4494094,   0.43988,
    0.430532,    0.4213608,   0.4123623,   0.4035325,   0.3948676,   0.3863639,   0.3780179,
    0.3698262,   0.3617858,   0.3538933,   0.346146,    0.3385411,   0.3310757,   0.3237474,
    0.3165536,   0.3094921,   0.3025605,   0.2957566,   0.2890784,   0.2825237,   0.2760907,
    0.2697773,   0.2635817,   0.257502,    0.2515365,   0.2456834,   0.2399409,   0.2343074,
    0.2287812,   0.2233607,   0.2180442,   0.2128303,   0.2077174,   0.202704,    0.1977885,
    0.1929696,   0.1882457,   0.1836155,   0.1790775,   0.1746305,   0.170273,    0.1660036,
    0.1618212,   0.1577243,   0.1537117,   0.1497822,   0.1459344,   0.1421671,   0.1384791,
    0.1348691,   0.131336,    0.1278785,   0.1244956,   0.1211859,   0.1179483,   0.1147818,
    0.111685,    0.108657,    0.1056966,   0.1028026,   0.09997405,  0.09720975,  0.09450865,
    0.09186969,  0.08929179,  0.08677391,  0.08431501,  0.08191406,  0.07957003,  0.07728192,
    0.07504872,  0.07286944,  0.07074311,  0.06866874,  0.06664538,  0.06467208,  0.0627479,
    0.06087191,  0.05904317,  0.05726079,  0.05552387,  0.0538315,   0.05218282,  0.05057695,
    0.04901302,  0.0474902,   0.04600763,  0.0445645,   0.04315997,  0.04179325,  0.04046353,
    0.03917002,  0.03791195,  0.03668855,  0.03549906,  0.03434274,  0.03321884,  0.03212665,
    0.03106544,  0.03003452,  0.02903319,  0.02806076,  0.02711656,  0.02619993,  0.02531021,
    0.02444677,  0.02360897,  0.0227962,   0.02200783,  0.02124327,  0.02050194,  0.01978324,
    0.01908662,  0.01841151,  0.01775735,  0.01712363,  0.01650979,  0.01591533,  0.01533973,
    0.0147825,   0.01424314,  0.01372117,  0.01321613,  0.01272755,  0.01225498,  0.01179798,
    0.01135611,  0.01092896,  0.01051609,  0.01011712,  0.009731635, 0.009359254, 0.008999595,
    0.008652287, 0.008316967, 0.00799328,  0.007680879, 0.007379426, 0.007088591, 0.006808051,
    0.006537491, 0.006276605, 0.006025092, 0.005782661, 0.005549027, 0.005323912, 0.005107045,
    0.004898164, 0.004697011, 0.004503336, 0.004316896, 0.004137454, 0.00396478,  0.003798649,
    0.003638843, 0.00348515,  0.003337364, 0.003195284, 0.003058715, 0.002927469, 0.002801361,
    0.002680213, 0.002563852, 0.00245211,  0.002344824,
};

// The print level is copied from the verbose level once, here; afterwards SetPrintLevel changes it
// independently.
ZqSynchrotronRadiationInMat::ZqSynchrotronRadiationInMat(const ZqString& processName,
                                                         ZqProcessType type)
    : ZqVDiscreteProcess(processName, type), fGammaDefinition(ZqGamma::Gamma()),
      fElectronDefinition(ZqElectron::Electron()), fPositronDefinition(ZqPositron::Positron()),
      fPrintLevel(fVerboseLevel),
      fPropagatorInField(
          ZqTransportationManager::GetTransportationManager()->GetPropagatorInField()) {
  SetProcessSubType(kSynchrotronSubType);
  // The base class pointer must refer to this object's own member; a pointer copied from another
  // instance would lead to that instance's particle change.
  fpParticleChange = &fParticleChange;
}

ZqSynchrotronRadiationInMat::ZqSynchrotronRadiationInMat(const ZqSynchrotronRadiationInMat& master)
    : ZqVDiscreteProcess(master), fMinKineticEnergy(master.fMinKineticEnergy),
      fGammaDefinition(master.fGammaDefinition), fElectronDefinition(master.fElectronDefinition),
      fPositronDefinition(master.fPositronDefinition), fLaguerreAlpha(master.fLaguerreAlpha),
      fLaguerrePoints(master.fLaguerrePoints), fPrintLevel(master.fPrintLevel),
      fPropagatorInField(
          ZqTransportationManager::GetTransportationManager()->GetPropagatorInField()),
      fFiniteGuard(master.fFiniteGuard) {
  fpParticleChange = &fParticleChange;
}

ZqSynchrotronRadiationInMat::~ZqSynchrotronRadiationInMat() = default;

std::unique_ptr<ZqVProcess> ZqSynchrotronRadiationInMat::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

bool ZqSynchrotronRadiationInMat::IsApplicable(const ZqParticleDefinition& particle) {
  // Compares addresses, so a particle is accepted only if it is the very definition object fetched
  // in the constructor; other charged particles are refused.
  return &particle == fElectronDefinition || &particle == fPositronDefinition;
}

double ZqSynchrotronRadiationInMat::MeanFreePath(const ZqTrack& track) const {
  if (!fFiniteGuard.Admits(track)) {
    return DBL_MAX;
  }
  const ZqDynamicParticle& particle = *track.GetDynamicParticle();
  const double kineticEnergy = particle.GetKineticEnergy();
  // An energy equal to the minimum still passes.
  if (fMinKineticEnergy > kineticEnergy) {
    return DBL_MAX;
  }
  const double gamma = ZqSynchrotronEmission::LorentzFactor(particle);
  // The comparison is written as a negated "at least" so that a NaN Lorentz factor also ends in
  // DBL_MAX; a plain "less than" would let it through.
  if (!(gamma >= ZqSynchrotronEmission::kMinLorentzFactor &&
        particle.GetDefinition()->GetPDGCharge() != 0.0)) {
    return DBL_MAX;
  }
  CLHEP::Hep3Vector field;
  // The order of the two tests matters: FieldAtTrack fills the field that the guard then examines.
  if (!ZqSynchrotronEmission::FieldAtTrack(fPropagatorInField, track, field) ||
      !fFiniteGuard.Admits("magnetic field", field)) {
    return DBL_MAX;
  }
  const double perpendicularField =
      ZqSynchrotronEmission::PerpendicularField(field, particle.GetMomentumDirection());
  // Keeps zero out of the division below, and NaN as well, since NaN fails the comparison.
  if (!(perpendicularField > 0.0)) {
    return DBL_MAX;
  }
  // Twice the perpendicular field halves the path. At Lorentz factors of 1000 and more, beta
  // shortens it by at most about 5e-7 relative.
  return particle.GetBeta() * fLambdaConst / perpendicularField;
}

double ZqSynchrotronRadiationInMat::GetMeanFreePath(const ZqTrack& track, double,
                                                    ZqForceCondition* condition) {
  *condition = NotForced;
  const double meanFreePath = MeanFreePath(track);
  if (fPrintLevel >= 1) {
    Zqcout << "ZqSynchrotronRadiationInMat::MeanFreePath = " << meanFreePath / kMetre << " m"
           << std::endl;
  }
  return meanFreePath;
}

double ZqSynchrotronRadiationInMat::GetRandomEnergySR(double gamma, double perpendicularField) {
  // Entry i - 1 and entry i bound the probabilities of the photons with
  // sqrt(E / Ecr) in [(i - 1) / 100, i / 100): a uniform r in
  // [entry i, entry i - 1) selects that bin.
  const double r = ZqFlatRandom();
  double xi = 0.0;
  int i = 1;
  // The index test must come first, as it stops the read past entry 199. With r = 0.92, entry 1
  // (0.9429) is above r and entry 2 (0.9094) is not, so i ends at 2 and sqrt(E / Ecr) is drawn
  // from 0.01 to 0.02.
  while (i < kIntegralProbabilityBins && r < fIntegralProbabilityOfSR[i]) {
    ++i;
  }
  // i reaches 200 only when r is below the last entry, 0.002344824.
  if (i < kIntegralProbabilityBins) {
    const double sqrtXi = kSqrtXiStep * (i - 1 + ZqFlatRandom());
    xi = sqrtXi * sqrtXi;
  } else {
    // Beyond the table (E > 3.96 Ecr, 0.23 % of the photons) the tail is
    // inverted exactly: r is the probability above E / Ecr.
    xi = ZqSynchrotronRadiation::InvSynFracInt(1.0 - r);
  }
  // The argument order counts: std::max returns its first argument when the second is NaN, so a
  // NaN product becomes 0, which PostStepDoIt treats as no photon.
  return std::max(0.0, xi * fEnergyConst * gamma * gamma * perpendicularField);
}

// The -1 results mark the absence of a photon, so a caller must test the sign before using the
// value as an energy.
double ZqSynchrotronRadiationInMat::GetPhotonEnergy(const ZqTrack& track, const ZqStep&) {
  const ZqDynamicParticle& particle = *track.GetDynamicParticle();
  if (particle.GetDefinition()->GetPDGCharge() == 0.0) {
    return -1.0;
  }
  CLHEP::Hep3Vector field;
  if (!ZqSynchrotronEmission::FieldAtTrack(fPropagatorInField, track, field)) {
    return -1.0;
  }
  const double perpendicularField =
      ZqSynchrotronEmission::PerpendicularField(field, particle.GetMomentumDirection());
  if (!(perpendicularField > 0.0)) {
    return -1.0;
  }
  // The upper edge of the bin selected by r: the smallest tabulated energy
  // that the photon does not exceed with probability above r.
  const double r = ZqFlatRandom();
  // Stays in force when the loop finds no entry at or below r, as for r = 0.001.
  double xi = kLastEdgeXi;
  if (r >= fIntegralProbabilityOfSR[0]) {
    xi = 0.0;
  } else {
    for (int i = 1; i < kIntegralProbabilityBins; ++i) {
      // With r = 0.9, entry 3 (0.8814) is the first not above r, which gives xi = 0.03^2 = 9e-4.
      if (r >= fIntegralProbabilityOfSR[i]) {
        const double sqrtXi = kSqrtXiStep * i;
        xi = sqrtXi * sqrtXi;
        break;
      }
    }
  }
  const double gamma = ZqSynchrotronEmission::LorentzFactor(particle);
  const double energy = xi * fEnergyConst * gamma * gamma * perpendicularField;
  // An energy of zero, as from xi = 0, is also reported as -1.
  return energy > 0.0 ? energy : -1.0;
}

double
ZqSynchrotronRadiationInMat::Laguerre(double (ZqSynchrotronRadiationInMat::*integrand)(double)) {
  const ZqIntegrator<ZqSynchrotronRadiationInMat, double (ZqSynchrotronRadiationInMat::*)(double)>
      integrator;
  // The rule supplies the weight exp(-t) itself, so every integrand passed in must carry the
  // compensating exp(t). Its parameters travel through the scratch fields, which the caller has to
  // set beforehand.
  return integrator.Laguerre(this, integrand, fLaguerreAlpha, fLaguerrePoints);
}

// The two spectral integrands divide the hyperbolic cosines before
// multiplying by the exponential, so that at the largest nodes (t near 300)
// no intermediate overflows even for a tiny xi.
double ZqSynchrotronRadiationInMat::GetProbSpectrumSRforEnergy(double t) {
  const double coshT = std::cosh(t);
  // Integrating exp(-x cosh t) over x from xi upward leaves exp(-xi cosh t) / cosh t, hence the
  // single division by coshT.
  return std::exp(t - fCurrentKsi * coshT) * (std::cosh(5.0 * t / 3.0) / coshT);
}

double ZqSynchrotronRadiationInMat::GetProbSpectrumSRforInt(double t) {
  const double coshT = std::cosh(t);
  // The second integration over x brings down another 1 / cosh t, hence two divisions here.
  return std::exp(t - fCurrentKsi * coshT) * (std::cosh(5.0 * t / 3.0) / coshT / coshT);
}

// K_nu(eta) = int_0^inf exp(-eta cosh t) cosh(nu t) dt with t = s / 8. In t
// the integrand ends within the first few Laguerre nodes at large eta and
// grows like e^t before it ends near t = ln(2 / eta) at small eta, which the
// 80-point rule resolves to only 2e-4; stretched eightfold it is resolved to
// 2e-6. At the largest node (s near 300) nothing overflows, even at tiny eta.
double ZqSynchrotronRadiationInMat::GetIntegrandForAngleK(double s) {
  const double t = kAngleKScale * s;
  // The leading factor is dt / ds = 1/8, and exp(s) offsets the weight of the rule, which runs in
  // s.
  return kAngleKScale * std::exp(s - fCurrentEta * std::cosh(t)) * std::cosh(fBesselOrder * t);
}

double ZqSynchrotronRadiationInMat::GetEnergyProbSR(double xi) {
  // xi <= 0 answers 1, like GetIntProbSR, by convention of the interface (the
  // density itself vanishes like xi^(1/3) at the origin).
  if (xi <= 0.0) {
    // Returns before fCurrentKsi is set, so a later GetAngleNumberAtGammaKsi still works with the
    // previous positive xi, if there was one.
    return 1.0;
  }
  fCurrentKsi = xi;
  return xi * kNineSqrt3 * 0.125 / kPi *
         Laguerre(&ZqSynchrotronRadiationInMat::GetProbSpectrumSRforEnergy);
}

double ZqSynchrotronRadiationInMat::GetIntProbSR(double xi) {
  if (xi <= 0.0) {
    return 1.0;
  }
  fCurrentKsi = xi;
  // The double integral of K_5/3 tends to 5 pi / 3 as xi goes to 0, so this factor makes the
  // probability start at 1.
  return kThreeOverFivePi * Laguerre(&ZqSynchrotronRadiationInMat::GetProbSpectrumSRforInt);
}

double ZqSynchrotronRadiationInMat::GetAngleK(double eta) {
  if (eta <= 0.0) {
    return std::numeric_limits<double>::infinity();
  }
  // Only eta is stored here; the caller must already have set fBesselOrder, which starts at 0.
  fCurrentEta = eta;
  return Laguerre(&ZqSynchrotronRadiationInMat::GetIntegrandForAngleK);
}

double ZqSynchrotronRadiationInMat::GetAngleNumberAtGammaKsi(double gpsi) {
  fCurrentGammaPsi = gpsi;
  const double xi = fCurrentKsi;
  if (xi <= 0.0) {
    return 0.0; // the limit xi^(2/3) -> 0 of the density
  }
  // Only the square of gpsi enters, so the density is the same on both sides of the orbit plane.
  // For gpsi = 1, b is 2 and eta is sqrt 2 times xi.
  const double a = gpsi * gpsi;
  const double b = 1.0 + a;
  const double eta = 0.5 * xi * b * std::sqrt(b);
  // GetAngleK reads the order from this field, so each assignment has to precede its own call.
  fBesselOrder = 0.3333333333333333; // 1/3
  const double k1 = GetAngleK(eta);
  fBesselOrder = 0.6666666666666666; // 2/3
  const double k2 = GetAngleK(eta);
  // Multiplying b into the bracket avoids the quotient a / b. At gpsi = 0 the K_1/3 term drops out
  // and xi^2 K_2/3(xi / 2)^2 remains.
  return xi * xi * b * (b * k2 * k2 + a * k1 * k1);
}

ZqParticleChange* ZqSynchrotronRadiationInMat::PostStepDoIt(const ZqTrack& track,
                                                            const ZqStep& step) {
  // Comes before every exit, so that even a step without emission returns a particle change set
  // from this track.
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step)) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  double gamma = 0.0;
  CLHEP::Hep3Vector field;
  double perpendicularField = 0.0;
  // Fills gamma, field and perpendicularField, which the sampling and the emission below rely on.
  // fMinKineticEnergy is not passed on: that limit acts through the mean free path.
  if (!ZqSynchrotronEmission::CanRadiate(fPropagatorInField, track, gamma, field,
                                         perpendicularField)) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  const double photonEnergy = GetRandomEnergySR(gamma, perpendicularField);
  if (fPrintLevel >= 1) {
    Zqcout << "SR photon energy = " << photonEnergy / kKeV << " keV" << std::endl;
  }
  // A zero energy leaves here too, so no photon without energy is created.
  if (!fFiniteGuard.Admits("photon energy", photonEnergy) || photonEnergy <= 0.0) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  if (!ZqSynchrotronEmission::EmitPhoton(fParticleChange, fGammaDefinition, track, gamma, field,
                                         photonEnergy)) {
    // An electron at rest is gone; a positron waits to annihilate.
    const double charge = track.GetDefinition()->GetPDGCharge();
    fParticleChange.ProposeTrackStatus(charge < 0.0 ? fStopAndKill : fStopButAlive);
  }
  return ZqVDiscreteProcess::PostStepDoIt(track, step);
}

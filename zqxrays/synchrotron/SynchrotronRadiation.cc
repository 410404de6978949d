#include "zqxrays/synchrotron/SynchrotronRadiation.hh"

#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/binding/support/BestUnit.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/synchrotron/SynchrotronEmission.hh"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>

namespace {
constexpr int kSynchrotronSubType = 23;
using ZqPhysicalConstants::kSpeedOfLight;
using ZqPhysicalConstants::kTesla;
// Mean and root mean square of the photon energy in units of the critical energy; they serve the
// printout in GetRandomEnergySR and do not enter the sampling.
constexpr double kMeanOverEcr = 0.30792014356780045; // 8 / (15 sqrt 3)
constexpr double kRmsOverEcr = 0.5590998055737388;   // sqrt(211 / 675)

// Cumulative probabilities of E/Ecr = 1 and 7, where the fits change, and
// -ln(1 - x) there and at the end of the last fit.
constexpr double kEdge1 = 0.9132260271183847;
constexpr double kEdge7 = 0.9999158637;
// The divisors in InvSynFracInt are differences of these edges, for example 9.3831 - 2.4444 =
// 6.9386, and the coefficients below were fitted between them. An edge therefore cannot be moved
// without its divisor and the fits on both sides.
constexpr double kLogEdge1 = 2.4444485538746026;
constexpr double kLogEdge7 = 9.383072860890948;
constexpr double kLogEnd = 33.12293696616304;

// Chebyshev coefficients of the inverse cumulative spectrum on the four
// ranges of x (see InvSynFracInt): the source of the power-basis forms below.
constexpr double cheb1[] = {
    1.2237166567604647,     0.10895647542216384,    0.03833285243585944,    0.007591383693402578,
    0.0020571204864496336,  0.0004978107832800193,  0.0001307436918103022,  3.381687602203954e-05,
    8.970496809005209e-06,  2.3868547279445224e-06, 6.419231091491042e-07,  1.7354989898274927e-07,
    4.7214594924079004e-08, 1.2903986611199915e-08, 3.5422080787089833e-09, 9.75947573364038e-10,
    2.6979510184976065e-10, 7.480422622550977e-11,  2.0795981764027e-11,    5.795336222208412e-12,
    1.6185601144927609e-12, 4.529450993473807e-13,  1.2698603951096607e-13, 3.566117394511206e-14,
    1.00301587494091e-14,   2.82515346447219e-15,   7.9680747949792e-16};
constexpr double cheb2[] = {
    1.1139496701107756,     0.3523967429328067,     0.0713849171926623,     0.01475818043595387,
    0.003381255637322462,   0.0008228057599452224,  0.00020785506681254216, 5.390169253706556e-05,
    1.4250571923902464e-05, 3.823880733161044e-06,  1.0381966089136036e-06, 2.8457557457837253e-07,
    7.86223332179956e-08,   2.1866609342508474e-08, 6.116186259857143e-09,  1.7191233618437565e-09,
    4.852755117740807e-10,  1.3749966961763457e-10, 3.908961987062447e-11,  1.1146253766895824e-11,
    3.1868887323415814e-12, 9.134319791300977e-13,  2.6211077371181566e-13, 7.588643377757906e-14,
    2.1528376972619e-14,    6.030906040404772e-15,  1.9549163926819867e-15};
constexpr double cheb3[] = {
    1.2292683840435588,      0.16035344924786446,     -0.035355991194755944,
    0.007769015612235739,    -0.0016588645197168513,  0.00033571911890695427,
    -6.171849510791611e-05,  9.235340397432467e-06,   -6.06747198795168e-07,
    -3.0793404596199976e-07, 1.9881877261468236e-07,  -8.139099715677201e-08,
    2.8429817496964184e-08,  -9.12829766621316e-09,   2.7771386800482057e-09,
    -8.13032767247834e-10,   2.3112852556838524e-10,  -6.417968732542002e-11,
    1.7481531047332337e-11,  -4.686535369333924e-12,  1.2401659580552074e-12,
    -3.2483943297993555e-13, 8.44601465226514e-14,    -2.1864727604424682e-14,
    5.654075487456907e-15,   -1.4655362591746306e-15, 3.8205960637757046e-16,
    -1.0045789665343691e-16};
constexpr double cheb4[] = {
    1.6934265822767673,      0.07427664008412323,    -0.019337880608635716,
    0.005160655274733641,    -0.0013934201299030773, 0.00037854986405202253,
    -0.00010316708558378534, 2.8154344127141217e-05, -7.684097420182582e-06,
    2.0954322189020453e-06,  -5.704931403675263e-07, 1.549611645485649e-07,
    -4.196655996296077e-08,  1.132396800541665e-08,  -3.0422356337902146e-09,
    8.13073745977563e-10,    -2.15969415476815e-10,  5.694721059725256e-11,
    -1.4884479957243082e-11, 3.849015144383045e-12,  -9.822225759442472e-13,
    2.464683292082922e-13,   -6.049538262659827e-14, 1.4405580571067162e-14,
    -3.2820081357738873e-15, 6.965663591737654e-16,  -1.2941227948528963e-16};

// The four fits, evaluated through their exact power-basis forms.
constexpr std::array<ZqSynchrotronRadiation::SpectrumFit, 4> kFits{
    ZqSynchrotronRadiation::SpectrumFit(cheb1), ZqSynchrotronRadiation::SpectrumFit(cheb2),
    ZqSynchrotronRadiation::SpectrumFit(cheb3), ZqSynchrotronRadiation::SpectrumFit(cheb4)};
} // namespace

ZqSynchrotronRadiation::ZqSynchrotronRadiation(const ZqString& processName, ZqProcessType type)
    : ZqVDiscreteProcess(processName, type), fGammaDefinition(ZqGamma::Gamma()),
      fElectronDefinition(ZqElectron::Electron()), fPositronDefinition(ZqPositron::Positron()),
      fLambdaConst(ZqSynchrotronEmission::kLambdaConst),
      fEnergyConst(ZqSynchrotronEmission::kEnergyConst),
      fPropagatorInField(
          ZqTransportationManager::GetTransportationManager()->GetPropagatorInField()) {
  SetProcessSubType(kSynchrotronSubType);
  SetVerboseLevel(1);
  fpParticleChange = &fParticleChange;
}

// Copies the settings for a worker but not what belongs to one instance: the propagator is asked
// for again where the copy is made, and the copy does not print the process description.
ZqSynchrotronRadiation::ZqSynchrotronRadiation(const ZqSynchrotronRadiation& master)
    : ZqVDiscreteProcess(master), fGammaDefinition(master.fGammaDefinition),
      fElectronDefinition(master.fElectronDefinition),
      fPositronDefinition(master.fPositronDefinition), fLambdaConst(master.fLambdaConst),
      fEnergyConst(master.fEnergyConst),
      fPropagatorInField(
          ZqTransportationManager::GetTransportationManager()->GetPropagatorInField()),
      fPrintsDefinition(false), fFiniteGuard(master.fFiniteGuard) {
  // Must name this object's own change, the one PostStepDoIt fills, and not the master's.
  fpParticleChange = &fParticleChange;
}

ZqSynchrotronRadiation::~ZqSynchrotronRadiation() = default;

std::unique_ptr<ZqVProcess> ZqSynchrotronRadiation::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

bool ZqSynchrotronRadiation::IsApplicable(const ZqParticleDefinition& particle) {
  // Compares addresses, which relies on one definition object per particle type. Other charged
  // particles are left out because both emission constants contain the electron mass.
  return &particle == fElectronDefinition || &particle == fPositronDefinition;
}

void ZqSynchrotronRadiation::BuildPhysicsTable(const ZqParticleDefinition& particle) {
  // No table is built, as the mean free path has a closed form. The test for the electron keeps
  // the description from being printed a second time for the positron.
  if (fVerboseLevel > 0 && fPrintsDefinition && &particle == fElectronDefinition) {
    PrintInfoDefinition();
  }
}

void ZqSynchrotronRadiation::PrintInfoDefinition() {
  Zqcout << std::endl
         << GetProcessName() << ":  "
         << "Incoherent Synchrotron Radiation\n"
         << "      good description for long magnets at all energies" << std::endl;
}

double ZqSynchrotronRadiation::GetMeanFreePath(const ZqTrack& track, double,
                                               ZqForceCondition* condition) {
  static std::atomic<bool> FirstTime{true};
  *condition = NotForced;
  // DBL_MAX, here and below, means that the process does not limit the step.
  if (!fFiniteGuard.Admits(track)) {
    return DBL_MAX;
  }
  const ZqDynamicParticle& particle = *track.GetDynamicParticle();
  const double gamma = ZqSynchrotronEmission::LorentzFactor(particle);
  if (gamma < ZqSynchrotronEmission::kMinLorentzFactor ||
      particle.GetDefinition()->GetPDGCharge() == 0.0) {
    return DBL_MAX;
  }
  CLHEP::Hep3Vector field;
  // The order matters: the guard may look at the field only after FieldAtTrack has filled it.
  if (!ZqSynchrotronEmission::FieldAtTrack(fPropagatorInField, track, field) ||
      !fFiniteGuard.Admits("magnetic field", field)) {
    return DBL_MAX;
  }
  const CLHEP::Hep3Vector& direction = particle.GetMomentumDirection();
  const double perpendicularField = ZqSynchrotronEmission::PerpendicularField(field, direction);
  // The path depends on the field alone, not on gamma: 0.1618 / 0.002 gives about 81 mm at 2
  // tesla, a tesla being 0.001 in internal units. A field along the track would divide by zero,
  // hence the separate case.
  const double meanFreePath =
      perpendicularField > 0.0 ? fLambdaConst / perpendicularField : DBL_MAX;

  // The exchange lets exactly one caller print, even when several threads arrive together. The
  // verbose level is tested first, so a silent instance does not use up the single report.
  if (fVerboseLevel > 0 && FirstTime.exchange(false)) {
    Zqcout << "ZqSynchrotronRadiation::GetMeanFreePath :\n"
           << "  MeanFreePath = " << ZqBestUnit(meanFreePath, "Length") << std::endl;
    if (fVerboseLevel > 1) {
      const double momentum = particle.GetTotalMomentum();
      // Theta is the angle between the track and B. The radius rho printed below is p / (B c) for
      // unit charge with the full field, not its perpendicular part: about 17 m for 5110 MeV at 1
      // tesla.
      const double theta = std::acos(direction.cosTheta(field));
      Zqcout << "  B = " << field.mag() / kTesla << " Tesla"
             << "  perpB = " << perpendicularField / kTesla << " Tesla"
             << "  Theta = " << theta << " std::sin(Theta)=" << std::sin(theta) << "\n"
             << "  ptot  = " << ZqBestUnit(momentum, "Energy")
             << "  rho   = " << ZqBestUnit(momentum / (field.mag() * kSpeedOfLight), "Length")
             << std::endl;
    }
  }
  return meanFreePath;
}

double ZqSynchrotronRadiation::GetRandomEnergySR(double gamma, double perpendicularField) {
  static std::atomic<bool> FirstTime{true};
  // For gamma = 10000 and 1 tesla this is 1.7365e-7 * 1e8 * 0.001 = 0.0174 MeV, so photons carry
  // about 5.3 keV on average.
  const double criticalEnergy = fEnergyConst * gamma * gamma * perpendicularField;
  if (fVerboseLevel > 0 && FirstTime.exchange(false)) {
    const std::streamsize precision = Zqcout.precision(4);
    Zqcout << "ZqSynchrotronRadiation::GetRandomEnergySR :\n"
           << "  Ecr   = " << ZqBestUnit(criticalEnergy, "Energy") << "\n"
           << "  Emean = " << ZqBestUnit(criticalEnergy * kMeanOverEcr, "Energy") << "\n"
           << "  E_rms = " << ZqBestUnit(criticalEnergy * kRmsOverEcr, "Energy") << std::endl;
    // The stream is shared, so its former precision is put back.
    Zqcout.precision(precision);
  }
  return InvSynFracInt(ZqFlatRandom()) * criticalEnergy;
}

// The order is that of the ranges of x in InvSynFracInt, from low to high. The table is static, so
// the reference stays valid.
const std::array<ZqSynchrotronRadiation::SpectrumFit, 4>& ZqSynchrotronRadiation::SpectrumFits() {
  return kFits;
}

// Returns E/Ecr for the cumulative probability x in [0, 1]. The results join at the edges: both
// neighbouring fits give about 0.264 at x = 0.7, and E/Ecr is 1 at kEdge1, 7 at kEdge7 and about
// 30 at the end of the last fit.
double ZqSynchrotronRadiation::InvSynFracInt(double x) {
  // The range of x gives the fit, its variable t and the factor of the series;
  // the one evaluation comes last, where it is inlined once.
  std::size_t fit = 0;
  double t = 0.0;
  double factor = 1.0;
  // At the soft end E grows as the cube of x, so the cube is taken out and the series only has to
  // describe a slowly varying ratio. For x = 0.35, t is 0, the series gives 0.5755 and the result
  // is 0.042875 * 0.5755 = 0.0247.
  if (x < 0.7) {
    factor = x * x * x;
    t = (2.0 * x - 0.7) / 0.7;
  } else if (x < kEdge1) {
    fit = 1;
    // Maps 0.7 to -1 and kEdge1 to 1, as the series requires. The factor stays 1 here, so this fit
    // gives E/Ecr directly.
    t = (2.0 * x - 0.7 - kEdge1) / 0.2132260271183848;
  } else {
    // Beyond the fits' end (1 - x below 4e-15, or x = 1) the series would be
    // extrapolated outside [-1, 1]; hold it at the end point instead.
    factor = std::min(-std::log(1.0 - x), kLogEnd);
    // The spectrum falls off exponentially, so E rises nearly in step with -ln(1 - x). That
    // logarithm is both the factor and the variable of the last two fits; x = 0.99 gives y = 4.605
    // and t = -0.377.
    const double y = factor;
    if (x < kEdge7) {
      fit = 2;
      t = (2.0 * y - kLogEdge1 - kLogEdge7) / 6.938624307016346;
    } else {
      // The cap at kLogEnd makes t = 1 the largest value, which bounds the photon energy at about
      // 30 critical energies.
      fit = 3;
      t = (2.0 * y - kLogEdge7 - kLogEnd) / 23.73986410527209;
    }
  }
  return factor * kFits[fit](t);
}

ZqParticleChange* ZqSynchrotronRadiation::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  // Comes before any return, so that the early exits report an unchanged particle and not the
  // result of the previous step.
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step)) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  double gamma = 0.0;
  CLHEP::Hep3Vector field;
  double perpendicularField = 0.0;
  // The mean free path was worked out before the step, and field, direction or energy may differ
  // at its end. The values filled in here are the ones the energy and the photon are made from.
  if (!ZqSynchrotronEmission::CanRadiate(fPropagatorInField, track, gamma, field,
                                         perpendicularField)) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  const double photonEnergy = GetRandomEnergySR(gamma, perpendicularField);
  // The inverse spectrum is 0 at x = 0, and a photon without energy is not created.
  if (!fFiniteGuard.Admits("photon energy", photonEnergy) || photonEnergy <= 0.0) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  // A photon taking all the kinetic energy leaves the particle at rest with
  // its status unchanged; the host stops particles of zero energy.
  ZqSynchrotronEmission::EmitPhoton(fParticleChange, fGammaDefinition, track, gamma, field,
                                    photonEnergy);
  return ZqVDiscreteProcess::PostStepDoIt(track, step);
}

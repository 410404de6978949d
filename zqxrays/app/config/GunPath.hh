// The straight path of the gun's particle through the set-up before any event,
// for bounds that the default histogram axes need: when the particle enters
// the volumes where a process emits, when it leaves them at the latest and how
// slow it may be there. Without a field the stand-in host moves a charged
// particle straight, losing the mean loss of its loss tables (no scattering,
// no straggling of its own energy), so every event takes this path; the
// bounds allow kLossMargin more loss than the tables give, for the host's
// steps that take the loss as dE/dx times the length. In a field, or for a
// neutral or massless particle, no path is known.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ZqSetUpView;
struct ZqRunConfig;

// v/c of a particle of kinetic energy T and mass m (1 for m = 0), without
// forming T (T + 2 m) where it would overflow.
double ZqBeta(double kineticEnergy, double mass);

class ZqGunPath {
public:
  // Ratio of the loss the bounds allow to the loss of the tables.
  static constexpr double kLossMargin = 1.1;

  // A stretch of the path in one volume.
  struct Segment {
    std::string layer;    // the layer's name; empty in the world
    std::string material; // the configuration's name of the volume's material
    double start = 0.0;   // mm along the path from the gun
    double end = 0.0;
  };

  // What the particle does within the segments a process emits in, up to the
  // end of the last of them.
  struct Window {
    double earliest = 0.0;     // ns: the entry into the first, at the gun's speed
    double latest = 0.0;       // ns: the exit from the last, at the slowest speeds
    double slowestBeta = 0.0;  // v/c on leaving the last
    double slowestGamma = 1.0; // the Lorentz factor there
  };

  ZqGunPath(const ZqRunConfig& config, const ZqSetUpView& setup);

  bool IsKnown() const { return fKnown; }
  const std::vector<Segment>& GetSegments() const { return fSegments; }
  // v/c of the gun's particle as it starts (1 for a massless one).
  double GetGunBeta() const { return fGunBeta; }
  // The window of the segments for which `emits` holds; nothing when the
  // path is not known, no segment is selected or the particle may stop
  // before it has left the last one.
  std::optional<Window> Within(const std::function<bool(const Segment&)>& emits) const;
  // The window of the stretch [from, to] mm of the path.
  std::optional<Window> Between(double from, double to) const;

private:
  // A point of the path: distance from the gun, the latest time and the
  // slowest kinetic energy there.
  struct Point {
    double s;
    double time;
    double kineticEnergy;
  };

  double SpeedOf(double kineticEnergy) const; // mm/ns

  bool fKnown = false;
  double fMass = 0.0;
  double fGunBeta = 1.0;
  std::vector<Segment> fSegments;
  std::vector<Point> fPoints; // in order along the path, the segments' ends among them
};

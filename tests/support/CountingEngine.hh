// A random engine for tests: counts every uniform number drawn and serves a
// scripted sequence first (then those of a real engine), so that tests can
// assert how many numbers a call consumes and steer a sampler to a branch.
// Install it with ScopedEngine, which restores the previous static engine.
#pragma once

#include <CLHEP/Random/JamesRandom.h>
#include <CLHEP/Random/Random.h>

#include <deque>
#include <string>

class CountingEngine : public CLHEP::HepRandomEngine {
public:
  explicit CountingEngine(long seed = 12345) : fBackend(seed) {}

  double flat() override {
    ++fDraws;
    if (!fScript.empty()) {
      const double u = fScript.front();
      fScript.pop_front();
      return u;
    }
    return fBackend.flat();
  }
  void flatArray(const int size, double* vect) override {
    for (int i = 0; i < size; ++i) {
      vect[i] = flat();
    }
  }
  void setSeed(long seed, int) override { fBackend.setSeed(seed, 0); }
  void setSeeds(const long* seeds, int) override { fBackend.setSeeds(seeds, 0); }
  void saveStatus(const char[]) const override {}
  void restoreStatus(const char[]) override {}
  void showStatus() const override {}
  std::string name() const override { return "CountingEngine"; }

  // Numbers returned by the next draws, in order.
  void Script(std::initializer_list<double> numbers) { fScript.insert(fScript.end(), numbers); }
  long Draws() const { return fDraws; }
  void ResetCount() { fDraws = 0; }

private:
  CLHEP::HepJamesRandom fBackend;
  std::deque<double> fScript;
  long fDraws = 0;
};

// Makes an engine the static CLHEP engine for the lifetime of this object.
class ScopedEngine {
public:
  explicit ScopedEngine(CLHEP::HepRandomEngine& engine)
      : fPrevious(CLHEP::HepRandom::getTheEngine()) {
    CLHEP::HepRandom::setTheEngine(&engine);
  }
  ~ScopedEngine() { CLHEP::HepRandom::setTheEngine(fPrevious); }
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;

private:
  CLHEP::HepRandomEngine* fPrevious;
};

#include "zqxrays/binding/numerics/MersenneTwister.hh"

#include "zqxrays/binding/numerics/EventEngine.hh"

#include <fstream>
#include <iostream>

namespace {
constexpr int kShift = 397; // the middle word of the recurrence
constexpr std::uint32_t kMatrix = 0x9908b0dfu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7fffffffu;

std::uint32_t Mixed(std::uint32_t word, std::uint32_t next, std::uint32_t far) {
  const std::uint32_t y = (word & kUpper) | (next & kLower);
  return far ^ (y >> 1) ^ (-(y & 1u) & kMatrix);
}
} // namespace

ZqMersenneTwister::ZqMersenneTwister() {
  setSeed(0, 0);
}

void ZqMersenneTwister::SetState(const std::uint32_t (&words)[kWords], int position) {
  for (int i = 0; i < kWords; ++i) {
    fWords[i] = words[i];
  }
  fPosition = position < 0 ? 0 : (position > kWords ? kWords : position);
}

void ZqMersenneTwister::Twist() {
  // Three runs without a wrapped index, so that each is a plain loop.
  int i = 0;
  for (; i < kWords - kShift; ++i) {
    fWords[i] = Mixed(fWords[i], fWords[i + 1], fWords[i + kShift]);
  }
  for (; i < kWords - 1; ++i) {
    fWords[i] = Mixed(fWords[i], fWords[i + 1], fWords[i + kShift - kWords]);
  }
  fWords[kWords - 1] = Mixed(fWords[kWords - 1], fWords[0], fWords[kShift - 1]);
  fPosition = 0;
}

ZqMersenneTwister::operator unsigned int() {
  if (fPosition >= kWords) {
    Twist();
  }
  return Tempered(fWords[fPosition++]);
}

void ZqMersenneTwister::flatArray(int size, double* vect) {
  for (int i = 0; i < size; ++i) {
    vect[i] = Flat();
  }
}

void ZqMersenneTwister::setSeed(long seed, int) {
  ZqEventEngine::FillState(static_cast<std::uint64_t>(seed), *this);
}

void ZqMersenneTwister::setSeeds(const long* seeds, int) {
  setSeed(seeds != nullptr ? seeds[0] : 0, 0);
}

void ZqMersenneTwister::saveStatus(const char filename[]) const {
  std::ofstream out(filename);
  for (const std::uint32_t word : fWords) {
    out << word << ' ';
  }
  out << fPosition << '\n';
}

void ZqMersenneTwister::restoreStatus(const char filename[]) {
  std::ifstream in(filename);
  std::uint32_t words[kWords];
  int position = kWords;
  for (std::uint32_t& word : words) {
    in >> word;
  }
  in >> position;
  if (in) {
    SetState(words, position);
  }
}

void ZqMersenneTwister::showStatus() const {
  std::cout << name() << ": word " << fPosition << " of " << kWords << " next\n";
}

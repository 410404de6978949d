#include "zqxrays/binding/numerics/MersenneTwister.hh"

#include "zqxrays/binding/numerics/EventEngine.hh"
#include "zqxrays/binding/numerics/VectorForms.hh"

#include <fstream>
#include <iostream>

namespace {
constexpr int kShift = 397; // the middle word of the recurrence
constexpr std::uint32_t kMatrix = 0x9908b0dfu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7fffffffu;

// The doubles of the words of a state. The tempered word t converts as the
// signed t - 2^31 plus 2^31 (both exact), which vector registers convert.
void Numbers(const std::uint32_t* __restrict words, double* __restrict numbers, double lowest) {
  ZqVectorKernel([=] {
    for (int i = 0; i < ZqMersenneTwister::kWords; ++i) {
      const auto high = static_cast<std::int32_t>(ZqMersenneTwister::Tempered(words[i]) ^ kUpper);
      const auto low = static_cast<std::int32_t>(words[i] >> 11);
      numbers[i] = (static_cast<double>(high) + 0x1p31) * 0x1p-32 +
                   static_cast<double>(low) * 0x1p-53 + lowest;
    }
  });
}

std::uint32_t Mixed(std::uint32_t word, std::uint32_t next, std::uint32_t far) {
  const std::uint32_t y = (word & kUpper) | (next & kLower);
  return far ^ (y >> 1) ^ (-(y & 1u) & kMatrix);
}
// The recurrence of MT19937 over the whole state, in runs without a wrapped
// index whose lengths are whole vector registers (224 = 28 x 8, 396 = 99 x 4
// words), so that each is a plain loop the compiler vectorises: every word
// read ahead is still old, every word read behind (227 or more back) already new.
void TwistWords(std::uint32_t* words) {
  ZqVectorKernel([=] {
    constexpr int kAhead = ZqMersenneTwister::kWords - kShift; // 227
    for (int i = 0; i < 224; ++i) {
      words[i] = Mixed(words[i], words[i + 1], words[i + kShift]);
    }
    for (int i = 224; i < kAhead; ++i) {
      words[i] = Mixed(words[i], words[i + 1], words[i + kShift]);
    }
    for (int i = kAhead; i < ZqMersenneTwister::kWords - 1; ++i) {
      words[i] = Mixed(words[i], words[i + 1], words[i - kAhead]);
    }
    words[ZqMersenneTwister::kWords - 1] =
        Mixed(words[ZqMersenneTwister::kWords - 1], words[0], words[kShift - 1]);
  });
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
  if (fPosition < kWords) {
    Convert(); // at kWords the next draw twists, and converts then
  }
}

void ZqMersenneTwister::Convert() {
  Numbers(fWords, fNumbers, kLowest);
}

void ZqMersenneTwister::Twist() {
  TwistWords(fWords);
  fPosition = 0;
  Convert();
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

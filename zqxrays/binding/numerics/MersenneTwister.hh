// The Mersenne Twister MT19937 (M. Matsumoto and T. Nishimura, ACM Trans.
// Model. Comput. Simul. 8 (1998) 3) as a CLHEP engine whose numbers are those
// of CLHEP's MTwistEngine from the same 624 state words and position, bit for
// bit: a double takes one 32-bit word w of the state, tempered to t(w), as
// t(w) 2^-32 + (w >> 11) 2^-53 + 2^-54 (1 - 2^-53), which lies in (0, 1).
//
// Why an engine of our own: MTwistEngine's state is private, so every number
// costs a virtual call through the shared library, about as much as the
// number itself. This class is final and its draw is inline: code that holds
// it as itself (ZqWithEngine) draws without a call, and the twist of the
// whole state, once every 624 numbers, is a loop the compiler vectorises.
// Through a CLHEP::HepRandomEngine reference (ZqFlatRandom) it is drawn like
// any engine, with the same numbers.
//
// Seeding: SetState gives the 624 words and the position (624: the next draw
// twists first), as ZqEventEngine fills them; setSeed(k) is the state of
// ZqEventEngine::StartStream(k). One object per thread.
#pragma once

#include <CLHEP/Random/RandomEngine.h>

#include <cstdint>
#include <string>

class ZqMersenneTwister final : public CLHEP::HepRandomEngine {
public:
  static constexpr int kWords = 624;
  // The tempering of a state word into the word the generator gives.
  static std::uint32_t Tempered(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
  }

  ZqMersenneTwister();

  // The 624 state words and the position of the next word (0 to 624).
  void SetState(const std::uint32_t (&words)[kWords], int position);

  // Inlined even where a loop draws many numbers.
  [[gnu::always_inline]] double Flat() {
    if (fPosition >= kWords) {
      Twist();
    }
    return fNumbers[fPosition++];
  }

  double flat() override { return Flat(); }
  // The next tempered 32-bit word, one draw.
  operator unsigned int() override;
  void flatArray(int size, double* vect) override;
  void setSeed(long seed, int) override;
  void setSeeds(const long* seeds, int) override;
  // The state as text: the 624 words and the position, separated by spaces.
  void saveStatus(const char filename[] = "ZqMersenneTwister.conf") const override;
  void restoreStatus(const char filename[] = "ZqMersenneTwister.conf") override;
  void showStatus() const override;
  std::string name() const override { return "ZqMersenneTwister"; }

private:
  // 2^-54 (1 - 2^-53): keeps a draw of all-zero bits above 0.
  static constexpr double kLowest = 0x1p-54 - 0x1p-107;

  // Advances every word of the state (the recurrence of MT19937), then Convert.
  void Twist();
  // The doubles of every word of the state, a vector register of words at a time.
  void Convert();

  std::uint32_t fWords[kWords];
  double fNumbers[kWords]; // the double of each word
  int fPosition = kWords;
};

// Calls f with the engine as a ZqMersenneTwister when it is one (its draws
// are then inline) and as a CLHEP::HepRandomEngine otherwise: f is a generic
// callable, instantiated for both.
template <class Function>
decltype(auto) ZqWithEngine(CLHEP::HepRandomEngine& engine, Function&& f) {
  if (auto* twister = dynamic_cast<ZqMersenneTwister*>(&engine)) {
    return f(*twister);
  }
  return f(engine);
}

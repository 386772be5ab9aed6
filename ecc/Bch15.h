#pragma once
// The boot ROM's BCH code over GF(2^15) (x^15 + x + 1) correcting 16 bits: 240 parity bits over 2,080 bytes.
#include <array>

#include "Types.h"

namespace ecc {

// Field elements in exponent form: e stands for alpha^e, kZero for 0.
class BCH {
 public:
  static constexpr int kZero = 0x7FFF;
  static constexpr int kGeneratorDegree = 240;
  static constexpr int kMessageDegree = 16879;  // 2,080 bytes times x^240

  // Builds the log table and multiplies out the generator from its 240 roots.
  BCH();

  static int multiply(int a, int b);
  int add(int a, int b) const;
  // out[0 .. degP + degQ] = p x q, exponent-form coefficients indexed by degree.
  void polyMult(const int* p, int degP, const int* q, int degQ, int* out) const;
  // remainder[0 .. generatorDegree - 1] = message mod generator, 0/1 coefficients indexed by degree.
  static void findRemainderGF2(const int* message, int messageDegree, const int* generator, int generatorDegree,
                               int* remainder);
  // Clears the message's coefficients x^0 to x^239 and puts its remainder by the generator in parity.
  void encode(int* message, int* parity) const;
  // Coefficients of x^0 to x^240, each 0 or 1.
  const int* generator() const { return generator_.data(); }

 private:
  std::array<int, 32768> log_{};
  std::array<int, kGeneratorDegree + 1> generator_{};
};

// data[0..2079], byte i bit j the coefficient of x^(16879 - 8i - j); out[0..29], out[i] bit 7 = c_(8i).
// The code object is built on the first call and kept.
void CalBootRomEcc(const u8* data, u8* out);

}  // namespace ecc

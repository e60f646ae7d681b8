#pragma once

#include <QtGlobal>

// The descrambler's pseudo-random generator. A configuration file written on
// one machine must read on every other, so the generator is spelled out here
// rather than taken from a library whose output may change between versions.
//
// Algorithm (ConfigRandom, "LCG32/24"):
//   state      32-bit unsigned
//   reset(v)   state = v as 32-bit two's complement      (reset(-1): 0xFFFFFFFF)
//   seed(s)    state = state XOR (s as 32-bit two's complement)
//   draw       state = state * 1664525 + 1013904223  (mod 2^32)
//              m = state >> 8                         (the top 24 bits)
//              r = m / 2^24                           (exact in single precision, 0 <= r < 1)
// below(n) gives floor(r * n) from the integers alone (m * n >> 24), so no
// floating-point rounding on any machine can move a value across a boundary.
class ConfigRandom
{
public:
    void reset(qint32 value);
    void seed(qint32 value);

    // The next draw's 24 bits (m above).
    quint32 nextBits();
    // The next draw as 0 <= r < 1, single precision.
    float next();
    // The next draw scaled to 0 .. n-1, i.e. floor(r * n), for 1 <= n <= 256.
    int nextBelow(int n);

private:
    quint32 state_ = 0xFFFFFFFFu;
};

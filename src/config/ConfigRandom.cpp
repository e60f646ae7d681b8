/*
 * Reset sets the state, seed XORs a value into it, and each draw steps the generator and keeps the
 * top 24 bits.
 */
#include "config/ConfigRandom.h"

namespace
{
constexpr quint32 Multiplier = 1664525u;
constexpr quint32 Increment = 1013904223u;
} // namespace

void ConfigRandom::reset(qint32 value)
{
    state_ = static_cast<quint32>(value);
}

void ConfigRandom::seed(qint32 value)
{
    state_ ^= static_cast<quint32>(value);
}

quint32 ConfigRandom::nextBits()
{
    state_ = state_ * Multiplier + Increment; // unsigned: wraps modulo 2^32
    return state_ >> 8;
}

float ConfigRandom::next()
{
    return static_cast<float>(nextBits()) / 16777216.0f;
}

int ConfigRandom::nextBelow(int n)
{
    // For n = 95, m = 2^23 (r = 0.5) gives 95 * 2^23 >> 24 = 47, which is floor(0.5 * 95).
    return static_cast<int>((static_cast<quint64>(nextBits()) * static_cast<quint64>(n)) >> 24);
}

// The library's pseudo-random generator, seeded once at start-up.
#pragma once

#include <cstdint>

namespace virelo::platform {

void Randomize();                       // seeds from the clock
void RandSeed(std::uint64_t seed);      // fixed seed, for reproducible runs
int Random(int range);                  // 0 .. range-1; 0 when range < 1

}  // namespace virelo::platform

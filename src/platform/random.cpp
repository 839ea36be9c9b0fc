/*
 * One process-wide Mersenne Twister, built on first use, serves seeding and drawing alike, so a
 * new seed redirects later draws.
 */
#include "platform/random.h"

#include <chrono>
#include <random>

namespace virelo::platform {
namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 generator;
  return generator;
}

}  // namespace

void Randomize() {
  RandSeed(static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void RandSeed(std::uint64_t seed) { Generator().seed(seed); }

int Random(int range) {
  if (range < 1) return 0;
  // Both ends are inclusive: range 6 gives 0 to 5.
  return std::uniform_int_distribution<int>(0, range - 1)(Generator());
}

}  // namespace virelo::platform

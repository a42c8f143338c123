// Four doubles in one vector, for work done side by side in lanes: each
// lane does one computation's operations in that computation's order, so
// every lane's results are those of the computation done alone, to the bit.
// The vector is four doubles wide whatever the processor: one instruction
// each where it has 256-bit vectors (the routines that use them carry a
// second copy for those, chosen at start-up), two 128-bit ones elsewhere.
//
// The helpers are always inlined, so no vector crosses a call whose
// convention the vector width could change; the compiler's note on that
// (which it gives at the end of a file) is off in the files that include
// this one.
#pragma once

#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstddef>
#include <type_traits>

namespace velmo {

inline constexpr int kVectorLanes = 4;
typedef double LaneVector __attribute__((vector_size(8 * kVectorLanes)));
typedef long long LaneMask __attribute__((vector_size(8 * kVectorLanes)));

// x in every lane of a Value (a double, or a LaneVector): copied, not
// computed, so -0 stays -0.
template <class Value>
[[gnu::always_inline]] inline Value Splat(double x) {
  if constexpr (std::is_same_v<Value, double>) {
    return x;
  } else {
    Value v;
    for (std::size_t k = 0; k < sizeof(Value) / sizeof(double); ++k) v[k] = x;
    return v;
  }
}

// |x| in every lane (the sign bit cleared, as fabs does).
[[gnu::always_inline]] inline LaneVector Magnitude(LaneVector x) {
  LaneMask noSign;
  for (int k = 0; k < kVectorLanes; ++k) noSign[k] = 0x7fffffffffffffffLL;
  return reinterpret_cast<LaneVector>(reinterpret_cast<LaneMask>(x) & noSign);
}

// Whether any lane of a comparison's result is true.
[[gnu::always_inline]] inline bool AnyLane(LaneMask mask) {
  long long any = 0;
  for (int k = 0; k < kVectorLanes; ++k) any |= mask[k];
  return any != 0;
}

}  // namespace velmo

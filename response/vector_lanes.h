// Four doubles side by side, for work done in lanes: each lane does one
// computation's operations in that computation's order, so every lane's
// results are those of the computation done alone, to the bit.
//
// Lanes<V> keeps its four lanes in machine vectors V: one 256-bit WideVector
// or two 128-bit NarrowVector. A routine is written once for any V and run
// with the widest vectors the processor has (WideVectorsAvailable); the
// operators act lane by lane, a scalar operand standing in every lane.
//
// The helpers are always inlined, so no vector crosses a call whose
// convention the vector width could change; the compiler's note on that
// (which it gives at the end of a file) is off in the files that include
// this one.
#pragma once

#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstddef>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
// The compiler declares the 256-bit builtins once code for such a processor
// has been asked for; AnyLane names one in its routines built for them.
#pragma GCC push_options
#pragma GCC target("avx")
#pragma GCC pop_options
#endif

namespace velmo {

inline constexpr int kVectorLanes = 4;

typedef double WideVector __attribute__((vector_size(32)));
typedef double NarrowVector __attribute__((vector_size(16)));

// Whether the processor runs WideVector as one vector: a routine built for
// it with the "avx2" target may then be called.
inline bool WideVectorsAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

template <std::size_t Bytes>
struct MaskVectorOf {
  typedef long long type __attribute__((vector_size(Bytes)));
};

// The lanes' results of a comparison: all bits set where true.
template <class V>
struct LaneMaskOf {
  typedef typename MaskVectorOf<sizeof(V)>::type M;
  static constexpr int kPerVector = sizeof(V) / sizeof(double);
  static constexpr int kParts = kVectorLanes / kPerVector;
  M part[kParts];
  [[gnu::always_inline]] bool operator[](int l) const {
    return part[l / kPerVector][l % kPerVector] != 0;
  }
};

template <class V>
struct Lanes {
  typedef V Vector;
  static constexpr int kPerVector = sizeof(V) / sizeof(double);
  static constexpr int kParts = kVectorLanes / kPerVector;
  V part[kParts];
  [[gnu::always_inline]] double operator[](int l) const {
    return part[l / kPerVector][l % kPerVector];
  }
  [[gnu::always_inline]] void Set(int l, double x) { part[l / kPerVector][l % kPerVector] = x; }
};

// Lanes from four consecutive doubles, and back (any alignment of a double).
template <class V>
[[gnu::always_inline]] inline Lanes<V> LoadLanes(const double* from) {
  typedef V Loose __attribute__((aligned(alignof(double))));
  Lanes<V> v;
  for (int p = 0; p < Lanes<V>::kParts; ++p)
    v.part[p] = *reinterpret_cast<const Loose*>(from + p * Lanes<V>::kPerVector);
  return v;
}
template <class V>
[[gnu::always_inline]] inline void StoreLanes(const Lanes<V>& v, double* to) {
  typedef V Loose __attribute__((aligned(alignof(double))));
  for (int p = 0; p < Lanes<V>::kParts; ++p)
    *reinterpret_cast<Loose*>(to + p * Lanes<V>::kPerVector) = v.part[p];
}

// x in every lane: copied, not computed, so -0 stays -0. Splat<double> is x.
template <class Value>
[[gnu::always_inline]] inline Value Splat(double x) {
  if constexpr (std::is_same_v<Value, double>) {
    return x;
  } else {
    double lanes[kVectorLanes];
    for (int l = 0; l < kVectorLanes; ++l) lanes[l] = x;
    return LoadLanes<typename Value::Vector>(lanes);
  }
}

#define VELMO_LANE_OPERATOR(op)                                                         \
  template <class V>                                                                    \
  [[gnu::always_inline]] inline Lanes<V> operator op(const Lanes<V>& a, const Lanes<V>& b) { \
    Lanes<V> r;                                                                         \
    for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = a.part[p] op b.part[p];      \
    return r;                                                                           \
  }                                                                                     \
  template <class V>                                                                    \
  [[gnu::always_inline]] inline Lanes<V> operator op(const Lanes<V>& a, double b) {     \
    Lanes<V> r;                                                                         \
    for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = a.part[p] op b;              \
    return r;                                                                           \
  }                                                                                     \
  template <class V>                                                                    \
  [[gnu::always_inline]] inline Lanes<V> operator op(double a, const Lanes<V>& b) {     \
    Lanes<V> r;                                                                         \
    for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = a op b.part[p];              \
    return r;                                                                           \
  }                                                                                     \
  template <class V>                                                                    \
  [[gnu::always_inline]] inline Lanes<V>& operator op##=(Lanes<V>& a, const Lanes<V>& b) { \
    return a = a op b;                                                                  \
  }
VELMO_LANE_OPERATOR(+)
VELMO_LANE_OPERATOR(-)
VELMO_LANE_OPERATOR(*)
VELMO_LANE_OPERATOR(/)
#undef VELMO_LANE_OPERATOR

template <class V>
[[gnu::always_inline]] inline Lanes<V> operator-(const Lanes<V>& a) {
  Lanes<V> r;
  for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = -a.part[p];
  return r;
}

#define VELMO_LANE_COMPARISON(op)                                                        \
  template <class V>                                                                     \
  [[gnu::always_inline]] inline LaneMaskOf<V> operator op(const Lanes<V>& a, const Lanes<V>& b) { \
    LaneMaskOf<V> r;                                                                     \
    for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = a.part[p] op b.part[p];       \
    return r;                                                                            \
  }                                                                                      \
  template <class V>                                                                     \
  [[gnu::always_inline]] inline LaneMaskOf<V> operator op(const Lanes<V>& a, double b) { \
    LaneMaskOf<V> r;                                                                     \
    for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = a.part[p] op b;               \
    return r;                                                                            \
  }
VELMO_LANE_COMPARISON(<)
VELMO_LANE_COMPARISON(>)
VELMO_LANE_COMPARISON(>=)
VELMO_LANE_COMPARISON(==)
VELMO_LANE_COMPARISON(!=)
#undef VELMO_LANE_COMPARISON

#define VELMO_MASK_OPERATOR(op)                                                          \
  template <class V>                                                                     \
  [[gnu::always_inline]] inline LaneMaskOf<V> operator op(const LaneMaskOf<V>& a,        \
                                                          const LaneMaskOf<V>& b) {      \
    LaneMaskOf<V> r;                                                                     \
    for (int p = 0; p < LaneMaskOf<V>::kParts; ++p) r.part[p] = a.part[p] op b.part[p];  \
    return r;                                                                            \
  }                                                                                      \
  template <class V>                                                                     \
  [[gnu::always_inline]] inline LaneMaskOf<V>& operator op##=(LaneMaskOf<V>& a,          \
                                                              const LaneMaskOf<V>& b) {  \
    return a = a op b;                                                                   \
  }
VELMO_MASK_OPERATOR(&)
VELMO_MASK_OPERATOR(|)
#undef VELMO_MASK_OPERATOR

template <class V>
[[gnu::always_inline]] inline LaneMaskOf<V> operator~(const LaneMaskOf<V>& a) {
  LaneMaskOf<V> r;
  for (int p = 0; p < LaneMaskOf<V>::kParts; ++p) r.part[p] = ~a.part[p];
  return r;
}

// Lane by lane, a where the mask is true, else b.
template <class V>
[[gnu::always_inline]] inline Lanes<V> Select(const LaneMaskOf<V>& mask, const Lanes<V>& a,
                                              const Lanes<V>& b) {
  Lanes<V> r;
  for (int p = 0; p < Lanes<V>::kParts; ++p) r.part[p] = mask.part[p] ? a.part[p] : b.part[p];
  return r;
}

// |x| in every lane (the sign bit cleared, as fabs does).
template <class V>
[[gnu::always_inline]] inline Lanes<V> Magnitude(const Lanes<V>& x) {
  typedef typename LaneMaskOf<V>::M M;
  M noSign;
  for (int k = 0; k < Lanes<V>::kPerVector; ++k) noSign[k] = 0x7fffffffffffffffLL;
  Lanes<V> r;
  for (int p = 0; p < Lanes<V>::kParts; ++p)
    r.part[p] = reinterpret_cast<V>(reinterpret_cast<M>(x.part[p]) & noSign);
  return r;
}

// Whether any lane of a mask is true. Every lane of a mask is all ones or
// all zeros, so its sign bit tells: the processor gathers those at once.
template <class V>
[[gnu::always_inline]] inline bool AnyLane(const LaneMaskOf<V>& mask) {
  typename LaneMaskOf<V>::M any = mask.part[0];
  for (int p = 1; p < LaneMaskOf<V>::kParts; ++p) any |= mask.part[p];
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (sizeof(V) == 32)
    return __builtin_ia32_movmskpd256(reinterpret_cast<V>(any)) != 0;
  else if constexpr (sizeof(V) == 16)
    return __builtin_ia32_movmskpd(reinterpret_cast<V>(any)) != 0;
#endif
  long long bits = 0;
  for (int k = 0; k < LaneMaskOf<V>::kPerVector; ++k) bits |= any[k];
  return bits != 0;
}

// A mask with lane l set where set(l).
template <class V, class Set>
[[gnu::always_inline]] inline LaneMaskOf<V> MaskWhere(Set set) {
  LaneMaskOf<V> r;
  for (int l = 0; l < kVectorLanes; ++l)
    r.part[l / LaneMaskOf<V>::kPerVector][l % LaneMaskOf<V>::kPerVector] = set(l) ? -1 : 0;
  return r;
}

}  // namespace velmo

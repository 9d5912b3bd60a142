/*
 * Asks cpuid and then the system whether the AVX2 kernel can run, answering false at the first
 * thing missing.
 */
#include "reader/avx2_kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>

namespace velk::reading {

bool avx2::ProcessorRunsIt() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
    return false;
  }
  constexpr unsigned Popcnt = 1U << 23;
  constexpr unsigned Osxsave = 1U << 27;
  constexpr unsigned Avx = 1U << 28;
  // xgetbv below is an invalid instruction unless Osxsave is set, so this test must come first.
  if ((c & (Popcnt | Osxsave | Avx)) != (Popcnt | Osxsave | Avx)) {
    return false;
  }
  // The system saves the SSE and AVX registers.
  unsigned low = 0;
  unsigned high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // Both state bits are needed: 7 & 6 is 6, but 3 & 6 is 2.
  if ((low & 6U) != 6U || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
    return false;
  }
  constexpr unsigned Bmi1 = 1U << 3;
  constexpr unsigned Avx2 = 1U << 5;
  constexpr unsigned Bmi2 = 1U << 8;
  return (b & (Bmi1 | Avx2 | Bmi2)) == (Bmi1 | Avx2 | Bmi2);
}

} // namespace velk::reading
#endif

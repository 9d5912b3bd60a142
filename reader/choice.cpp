/*
 * Holds the process-wide window kind, Unknown until HasWideWindows stores what KindOfWindows
 * finds.
 */
#include "reader/choice.h"

#include "reader/avx2_kernel.h"

namespace velk::reading {

WindowKind windowKind = WindowKind::Unknown;

WindowKind KindOfWindows() {
  return Avx2Kernel::Available() ? WindowKind::Wide : WindowKind::Narrow;
}

} // namespace velk::reading

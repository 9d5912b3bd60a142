#pragma once

#include <cstdint>

// The one choice of the kernel that reads a run of numbers by windows.
namespace velk::reading {

// Which windows the reader takes: Narrow ones (Sse2Kernel), built for every x86-64, or Wide
// ones (Avx2Kernel), for the processors that run it. Found out at the first run of numbers
// that may take windows, by whichever run of the process comes first: every one finds the
// same.
enum class WindowKind : std::uint8_t { Unknown, Narrow, Wide };
// Read and written whole (the builtins are atomic), so that runs on several threads may
// find it out at once.
extern WindowKind windowKind;
// The kind this processor can take.
WindowKind KindOfWindows();
inline bool HasWideWindows() {
  WindowKind kind = WindowKind::Unknown;
  __atomic_load(&windowKind, &kind, __ATOMIC_RELAXED);
  if (kind == WindowKind::Unknown) {
    kind = KindOfWindows();
    __atomic_store(&windowKind, &kind, __ATOMIC_RELAXED);
  }
  return kind == WindowKind::Wide;
}

} // namespace velk::reading

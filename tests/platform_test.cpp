// The platform layer: how the system's failures become failure numbers, and what start-up
// takes over and the stop gives back.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "platform/failure_numbers.h"
#include "platform/platform.h"
#include "velk/velk.h"

namespace {

using platform::Operation;

// One row for each cell of the failure-number table, with its number written out.
TEST(ErrorNumberTest, EveryRowOfTheTable) {
  const struct {
    int error;
    Operation operation;
    int number;
  } rows[] = {
      {ENOENT, Operation::Open, 2},
      {ENOENT, Operation::Create, 3},
      {ENOTDIR, Operation::Open, 3},
      {ENOTDIR, Operation::Create, 3},
      {EMFILE, Operation::Open, 4},
      {EMFILE, Operation::Create, 4},
      {ENFILE, Operation::Open, 4},
      {ENFILE, Operation::Create, 4},
      {EACCES, Operation::Open, 5},
      {EACCES, Operation::Create, 5},
      {EACCES, Operation::Read, 5},
      {EPERM, Operation::Open, 5},
      {EPERM, Operation::Create, 5},
      {EPERM, Operation::Read, 5},
      {EISDIR, Operation::Open, 5},
      {EISDIR, Operation::Create, 5},
      {EISDIR, Operation::Read, 5},
      {ENOSPC, Operation::Create, 101},
      {ENOSPC, Operation::Write, 101},
      {ENOSPC, Operation::Close, 101},
      {EDQUOT, Operation::Create, 101},
      {EDQUOT, Operation::Write, 101},
      {EDQUOT, Operation::Close, 101},
      {EFBIG, Operation::Create, 101},
      {EFBIG, Operation::Write, 101},
      {EFBIG, Operation::Close, 101},
      {EROFS, Operation::Create, 150},
      {EROFS, Operation::Write, 150},
      {EROFS, Operation::Close, 150},
      {ENXIO, Operation::Open, 152},
      {ENXIO, Operation::Create, 152},
      {ENODEV, Operation::Open, 152},
      {ENODEV, Operation::Create, 152},
      {ENOMEDIUM, Operation::Open, 152},
      {ENOMEDIUM, Operation::Create, 152},
      {EIO, Operation::Create, 160},
      {EIO, Operation::Write, 160},
      {EIO, Operation::Close, 160},
      {EIO, Operation::Open, 161},
      {EIO, Operation::Read, 161},
      // A call that a signal cut short is made again, unless the stop is requested.
      {EINTR, Operation::Open, platform::CutShort},
      {EINTR, Operation::Read, platform::CutShort},
      {EINTR, Operation::Close, platform::CutShort},
      // Any other errno, and the ones above where no row names them, pass through.
      {EBADF, Operation::Read, EBADF},
      {EPIPE, Operation::Write, EPIPE},
      {EACCES, Operation::Write, EACCES},
      {ENOSPC, Operation::Open, ENOSPC},
      {EROFS, Operation::Open, EROFS},
      {ENXIO, Operation::Write, ENXIO},
      {ELOOP, Operation::Open, ELOOP},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::ErrorNumber(row.operation, row.error), row.number)
        << "errno " << row.error << " at operation " << static_cast<int>(row.operation);
  }
}

// The meaning of a number is its own row where it has one, else the narrowest range that
// holds it, else the system's own code passed through; a row that only adds is never the
// meaning. The first and last number of a row name it.
TEST(FailureMeaningTest, TheMostPreciseRowOfTheSystem) {
  using failure::System;
  const struct {
    std::int16_t number;
    System system;
    int first; // of the row found; -1: none
    int last;
    bool others;
  } rows[] = {
      {0, System::Posix, 0, 0, false},
      {2, System::Windows, 2, 2, false},
      {101, System::Posix, 101, 101, false},
      {101, System::Windows, 101, 101, false}, // the disk-full row, not the one that adds
      {152, System::Posix, 152, 152, false},
      {150, System::Posix, 150, 150, false},
      {151, System::Posix, 150, 181, false}, // a device code with no row of its own
      {181, System::Posix, 150, 181, false}, // the last device number
      {182, System::Posix, 1, 255, true},    // past the device range: errno 182
      {149, System::Posix, 1, 255, true},
      {151, System::Windows, 150, 162, false}, // Windows' own device range is narrower
      {162, System::Windows, 150, 162, false},
      {163, System::Windows, 150, 181, false},
      {32, System::Posix, 1, 255, true}, // EPIPE passes through on POSIX
      {32, System::Windows, 32, 32, false},
      {100, System::Posix, 1, 255, true},
      {100, System::Windows, 100, 100, false},
      {7, System::Windows, 1, 99, true},
      {120, System::Windows, -1, -1, false}, // Windows' codes of 100 and more never pass
      {255, System::Posix, 255, 255, false},
      {256, System::Posix, -1, -1, false},
  };
  for (const auto& row : rows) {
    const failure::Meaning* found = failure::MeaningOf(row.number, row.system);
    const std::string name =
        std::to_string(row.number) + " on system " + std::to_string(static_cast<int>(row.system));
    if (row.first < 0) {
      EXPECT_EQ(found, nullptr) << name;
      continue;
    }
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->first, row.first) << name;
    EXPECT_EQ(found->last, row.last) << name;
    EXPECT_EQ(found->holds == failure::Holds::Others, row.others) << name;
  }
}

// With a null new action sigaction changes nothing and just reports the handling in force.
bool InterruptIgnored() {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// Does nothing when called: the test needs its address, to tell its own handler from another. C
// linkage matches what sigaction expects.
extern "C" void CountInterrupt(int /*signal*/) {}

struct Dispositions {
  struct sigaction interrupt, pipe, fileSize;
};

Dispositions Current() {
  Dispositions now{};
  sigaction(SIGINT, nullptr, &now.interrupt);
  sigaction(SIGPIPE, nullptr, &now.pipe);
  sigaction(SIGXFSZ, nullptr, &now.fileSize);
  return now;
}

// The process's set-up takes the interrupt over and gives back the handling it found.
TEST(SignalsTest, TheInterruptHandlerIsGivenBack) {
  if (InterruptIgnored()) {
    GTEST_SKIP() << "SIGINT is ignored in this process, so it is never taken over";
  }
  struct sigaction own {};
  own.sa_handler = CountInterrupt;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, &own, &before), 0);
  platform::TakeOverSignals();
  const Dispositions during = Current();
  EXPECT_NE(during.interrupt.sa_handler, CountInterrupt);
  EXPECT_EQ(during.interrupt.sa_flags & SA_RESTART, 0); // a blocked open or read must return
  EXPECT_EQ(during.pipe.sa_handler, SIG_IGN);
  EXPECT_EQ(during.fileSize.sa_handler, SIG_IGN);
  platform::GiveBackInterrupt();
  EXPECT_EQ(Current().interrupt.sa_handler, CountInterrupt);
  sigaction(SIGINT, &before, nullptr);
}

// A run of the library, solved or failed, leaves every disposition of its host as it was.
TEST(SignalsTest, ARunChangesNoDispositionOfItsHost) {
  struct sigaction own {};
  own.sa_handler = CountInterrupt;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, &own, &before), 0);
  const Dispositions start = Current();
  EXPECT_EQ(velk::Solve("1 1 1 5 1 2 1 3").result, 5);
  EXPECT_EQ(velk::Solve("1 x").number, 106);
  EXPECT_EQ(velk::SolveFolder("/no/such/folder").number, 3);
  const Dispositions end = Current();
  EXPECT_EQ(end.interrupt.sa_handler, start.interrupt.sa_handler);
  EXPECT_EQ(end.interrupt.sa_flags, start.interrupt.sa_flags);
  EXPECT_EQ(end.pipe.sa_handler, start.pipe.sa_handler);
  EXPECT_EQ(end.fileSize.sa_handler, start.fileSize.sa_handler);
  sigaction(SIGINT, &before, nullptr);
}

} // namespace

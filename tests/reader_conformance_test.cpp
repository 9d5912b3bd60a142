#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reader/avx2_kernel.h"
#include "reader/block.h"
#include "reader/bytes.h"
#include "reader/kernel.h"
#include "reader/scalar_kernel.h"
#include "reader/sse2_kernel.h"
#include "tests/support/plain_reader.h"
#include "tests/support/random_texts.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

// Every kernel of the reader held to the exact reading (the plain reader of the tests): random
// texts in blocks of every size, read from every place of the block. The block lies at every
// alignment in an arena where every byte that it does not promise is a digit, which would
// change a value if a kernel read it as part of a text; or right behind a page that cannot be
// read, so that a read of any byte before the block stops the test; or with its padding
// right before such a page, so that a read behind the padding does.
namespace {

using velk::reading::BlockText;
using velk::reading::ValueGroup;

// Bytes before a block and behind its padding, and the poison they hold.
constexpr std::size_t Margin = 64;
constexpr std::uint8_t Poison = '7';

// What a kernel handed over: each value, with the place behind its text where it was handed
// alone (-1 in a group).
struct Taken {
  std::int32_t value;
  long behind;
};

// A sink that takes values one by one; with limit 0 or more, groups too, whose values it
// checks against that limit.
template <bool groups, std::int32_t limitOfGroups> struct Recorder {
  static constexpr bool takesGroups = groups;
  static constexpr std::int32_t limit = limitOfGroups;
  void operator()(std::int32_t value, const std::uint8_t* behind) {
    taken.push_back({value, static_cast<long>(behind - first)});
  }
  void operator()(const ValueGroup& group) {
    EXPECT_GT(group.count, 0U);
    for (std::uint32_t i = 0; i < group.count; ++i) {
      EXPECT_GE(group.value[i], 0) << "a value of a group";
      EXPECT_LE(group.value[i], limit) << "a value of a group";
      taken.push_back({group.value[i], -1});
    }
  }
  const std::uint8_t* first;
  std::vector<Taken> taken;
};

// Pages that can be read between two that cannot: a block laid at their first byte may be
// read from there on alone, one whose padding ends at their last byte up to there alone.
class FencedPages {
public:
  FencedPages() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 4 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    fenced_ = base_ != nullptr && VirtualProtect(base_, page_, PAGE_NOACCESS, &old) != 0 &&
              VirtualProtect(base_ + 3 * page_, page_, PAGE_NOACCESS, &old) != 0;
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
    fenced_ = base_ != nullptr && mprotect(base_, page_, PROT_NONE) == 0 &&
              mprotect(base_ + 3 * page_, page_, PROT_NONE) == 0;
#endif
  }
  FencedPages(const FencedPages&) = delete;
  FencedPages& operator=(const FencedPages&) = delete;
  ~FencedPages() {
#if defined(_WIN32)
    if (base_ != nullptr) {
      VirtualFree(base_, 0, MEM_RELEASE);
    }
#else
    if (base_ != nullptr) {
      munmap(base_, 4 * page_);
    }
#endif
  }
  bool Fenced() const { return fenced_; }
  std::uint8_t* First() const { return base_ + page_; }
  std::uint8_t* End() const { return base_ + 3 * page_; }

private:
  std::size_t page_ = 0;
  std::uint8_t* base_ = nullptr;
  bool fenced_ = false;
};

template <typename Kernel> class KernelConformanceTest : public testing::Test {
protected:
  void SetUp() override {
    if constexpr (!Kernel::built) {
      GTEST_SKIP() << "this build has no " << Kernel::name << " kernel";
    } else if (!Kernel::Available()) {
      GTEST_SKIP() << "this processor does not run the " << Kernel::name << " kernel";
    }
    ASSERT_TRUE(fence.Fenced()) << "no pages that cannot be read could be made";
  }

  // Where a block lies: in the poisoned arena, shift bytes past a 64-byte boundary, or at
  // either fence.
  enum class Laid { InArena, AtFenceBefore, AtFenceBehind };

  // The kernel run on the first size bytes of text from place on, wanting left numbers, the
  // block laid as given; every value and place it hands over checked against the plain reader
  // of text from place on, text's rest being the next block.
  template <typename Sink>
  void Check(const std::string& text, std::size_t size, std::size_t place, std::uint32_t left,
             Laid laid, std::size_t shift) {
    if constexpr (Kernel::built) {
      std::vector<std::uint8_t> arena(Margin + shift + size + velk::ReadPadding, Poison);
      std::uint8_t* first = arena.data() + Margin + shift;
      if (laid != Laid::InArena) {
        std::fill(fence.First(), fence.End(), Poison);
        first =
            laid == Laid::AtFenceBefore ? fence.First() : fence.End() - velk::ReadPadding - size;
      }
      std::copy(text.begin(), text.begin() + static_cast<long>(size), first);
      const BlockText block = velk::reading::SealText(first, static_cast<std::uint32_t>(size));
      Sink sink{first, {}};
      const std::uint32_t wanted = left;
      const std::uint8_t* const stop = Kernel::TakeRun(block, first + place, left, sink);

      const std::string rest = text.substr(place);
      plain::Reader exact({rest, rest.size() + 1});
      const auto where = [&] {
        return testing::PrintToString(text.substr(0, size)) + " then " +
               testing::PrintToString(text.substr(size)) + ", from " + std::to_string(place) +
               ", " + std::to_string(wanted) + " wanted";
      };
      ASSERT_LE(sink.taken.size(), wanted) << where();
      ASSERT_EQ(wanted - left, sink.taken.size()) << where();
      for (std::size_t n = 0; n < sink.taken.size(); ++n) {
        const std::int32_t expected = exact.ReadNumber();
        ASSERT_EQ(exact.failureCode, 0) << where() << ": number " << n << " is not valid";
        ASSERT_EQ(sink.taken[n].value, expected) << where() << ": number " << n;
        if (sink.taken[n].behind >= 0) {
          ASSERT_EQ(static_cast<std::size_t>(sink.taken[n].behind), place + exact.consumed)
              << where() << ": number " << n;
        }
      }
      // Where the kernel stopped: right behind the last text taken when none is left to want,
      // else no further than the sentinel, and only separators after the last text taken.
      const std::size_t behindLast = place + exact.consumed;
      const auto at = static_cast<std::size_t>(stop - first);
      if (left == 0) {
        ASSERT_EQ(at, behindLast) << where();
      } else {
        ASSERT_LE(at, size) << where();
        ASSERT_GE(at, behindLast) << where();
        for (std::size_t i = behindLast; i < at; ++i) {
          ASSERT_TRUE(velk::reading::IsSeparator(first[i])) << where() << ": byte " << i;
        }
      }
      // The bytes around the block are as they were: a kernel reads, it never writes.
      for (std::size_t i = 0; laid == Laid::InArena && i < Margin + shift; ++i) {
        ASSERT_EQ(arena[i], Poison) << where();
      }
    }
  }

  // Check for every block size up to the text's, every place in the block and a few counts
  // wanted, by a sink of values alone and by one of groups too.
  void CheckEverywhere(const std::string& text, std::mt19937& random) {
    static constexpr std::uint32_t counts[] = {1, 2, 3, 5, 8, 9, 17, 1000};
    for (std::size_t size = 0; size <= text.size(); ++size) {
      for (std::size_t place = 0; place <= size; ++place) {
        const std::uint32_t left = counts[random() % std::size(counts)];
        const auto laid = static_cast<Laid>(random() % 3);
        const std::size_t shift = random() % 64;
        if (random() % 2 == 0) {
          Check<Recorder<false, -1>>(text, size, place, left, laid, shift);
        } else if (random() % 2 == 0) {
          Check<Recorder<true, 202>>(text, size, place, left, laid, shift);
        } else {
          Check<Recorder<true, 9>>(text, size, place, left, laid, shift);
        }
        if (HasFatalFailure()) {
          return;
        }
      }
    }
  }

  FencedPages fence;
};

struct KernelName {
  template <typename Kernel> static std::string GetName(int /*index*/) { return Kernel::name; }
};

using Kernels = testing::Types<velk::reading::ScalarKernel, velk::reading::Sse2Kernel,
                               velk::reading::Avx2Kernel>;
TYPED_TEST_SUITE(KernelConformanceTest, Kernels, KernelName);

// Texts of every form, every separator and 0x1A among them, cut to a few windows.
TYPED_TEST(KernelConformanceTest, RandomTextsReadAsTheExactReadingReadsThem) {
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    std::string text = plain::RandomText(random);
    text.resize(std::min<std::size_t>(text.size(), 150));
    this->CheckEverywhere(text, random);
    if (this->HasFatalFailure()) {
      return;
    }
  }
}

// Runs of the texts that windows take, with their borders everywhere.
TYPED_TEST(KernelConformanceTest, DenseTextsReadAsTheExactReadingReadsThem) {
  std::mt19937 random(6);
  for (int round = 0; round < 40; ++round) {
    this->CheckEverywhere(plain::DenseText(random, 30), random);
    if (this->HasFatalFailure()) {
      return;
    }
  }
}

// Long texts, each of which the exact reading takes 32 bytes at a time.
TYPED_TEST(KernelConformanceTest, LongTextsReadAsTheExactReadingReadsThem) {
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    std::string text = plain::LongRuns(random, 100);
    text.resize(140);
    this->CheckEverywhere(text, random);
    if (this->HasFatalFailure()) {
      return;
    }
  }
}

} // namespace

#include "platform/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velk::platform {

namespace {

constexpr int InputHandle = 3;

int Open(void* context, int /*folder*/, const char* path, Opening opening, const int* /*stop*/) {
  if (opening != Opening::Input) {
    errno = EACCES;
    return -1;
  }
  if (std::strcmp(path, "velk.in") != 0) {
    errno = ENOENT;
    return -1;
  }
  static_cast<MemoryInput*>(context)->offset = 0;
  return InputHandle;
}

ssize_t Read(void* context, int /*handle*/, void* bytes, std::size_t count, const int* /*stop*/) {
  auto& input = *static_cast<MemoryInput*>(context);
  if (input.bytes == nullptr && input.size != 0) {
    errno = EFAULT; // as a read from a bad address fails
    return -1;
  }
  const std::size_t n = std::min(count, input.size - input.offset);
  if (n != 0) {
    std::memcpy(bytes, input.bytes + input.offset, n);
  }
  input.offset += n;
  return static_cast<ssize_t>(n);
}

ssize_t Write(void* /*context*/, int /*handle*/, const void* /*bytes*/, std::size_t /*count*/,
              const int* /*stop*/) {
  errno = EBADF;
  return -1;
}

int Close(void* /*context*/, int /*handle*/) { return 0; }

int Claim(void* /*context*/, int /*handle*/, const int* /*stop*/) { return LeftAsItIs; }

} // namespace

const SystemCalls memoryCalls = {Open, Read, Write, Close, Claim, ErrnoNumber};

} // namespace velk::platform

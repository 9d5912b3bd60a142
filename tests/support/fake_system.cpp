#include "tests/support/fake_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform/platform.h"
#include "solver/network.h"

namespace fake {

namespace {

struct Handle {
  std::string name;
  std::size_t offset = 0;
  bool open = false;
};

System* current = nullptr;
std::vector<Handle> handles;

constexpr int FirstHandle = 3;

Handle* Lookup(int handle) {
  const auto index = static_cast<std::size_t>(handle - FirstHandle);
  if (handle < FirstHandle || index >= handles.size() || !handles[index].open) {
    return nullptr;
  }
  return &handles[index];
}

// The fault of this call when it is the one that fails; a short write fails writes only.
const Fault* FaultOf(Call call) {
  current->calls.push_back(call);
  const Fault& fault = current->fault;
  if (fault.callNumber != static_cast<int>(current->calls.size()) ||
      (fault.shortWrite && call != Call::Write)) {
    return nullptr;
  }
  current->faultFired = true;
  if (fault.interrupt) {
    std::raise(SIGINT);
    if (fault.error == 0) {
      return nullptr;
    }
  }
  errno = fault.error;
  return &fault;
}

int Open(const char* path, int flags, mode_t /*mode*/) {
  if (FaultOf(Call::Open) != nullptr) {
    return -1;
  }
  const std::string name = path;
  if ((flags & O_CREAT) != 0) {
    current->files[name].clear();
  } else if (current->files.count(name) == 0) {
    errno = ENOENT;
    return -1;
  }
  handles.push_back({name, 0, true});
  ++current->openHandles;
  return FirstHandle + static_cast<int>(handles.size()) - 1;
}

ssize_t Read(int handle, void* bytes, std::size_t count) {
  if (FaultOf(Call::Read) != nullptr) {
    return -1;
  }
  Handle* h = Lookup(handle);
  if (h == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (current->pauseAt >= 0 && h->offset == static_cast<std::size_t>(current->pauseAt)) {
    current->pauseAt = -1;
    return 0;
  }
  const std::string& data = current->files[h->name];
  const std::size_t n =
      std::min({count, current->readLimit, data.size() - std::min(h->offset, data.size())});
  std::memcpy(bytes, data.data() + h->offset, n);
  h->offset += n;
  return static_cast<ssize_t>(n);
}

ssize_t Write(int handle, const void* bytes, std::size_t count) {
  if (const Fault* fault = FaultOf(Call::Write)) {
    if (!fault->shortWrite) {
      return -1;
    }
    count = count == 0 ? 0 : count - 1;
  }
  const auto* text = static_cast<const char*>(bytes);
  if (handle == STDOUT_FILENO) {
    current->standardOutput.append(text, count);
    return static_cast<ssize_t>(count);
  }
  Handle* h = Lookup(handle);
  if (h == nullptr) {
    errno = EBADF;
    return -1;
  }
  current->files[h->name].append(text, count);
  return static_cast<ssize_t>(count);
}

int Close(int handle) {
  Handle* h = Lookup(handle);
  if (h != nullptr) {
    h->open = false;
    --current->openHandles;
  } else {
    ++current->unknownCloses;
  }
  // The handle is released even when the close reports a failure, as on the real system.
  if (FaultOf(Call::Close) != nullptr) {
    return -1;
  }
  if (h == nullptr || current->closeError != 0) {
    errno = h == nullptr ? EBADF : current->closeError;
    return -1;
  }
  return 0;
}

// The standard streams are open; so is every handle the fake has handed out.
int DescriptorFlags(int handle) {
  if (handle <= STDERR_FILENO || Lookup(handle) != nullptr) {
    return 0;
  }
  errno = EBADF;
  return -1;
}

void Exit(int status) { throw ProcessEnd{status}; }

const platform::SystemCalls fakeCalls = {Open, Read, Write, Close, DescriptorFlags, Exit};

} // namespace

std::optional<std::string> System::File(const std::string& name) const {
  const auto found = files.find(name);
  if (found == files.end()) {
    return std::nullopt;
  }
  return found->second;
}

Installed::Installed() {
  current = &system;
  handles.clear();
  platform::systemCalls = &fakeCalls;
}

Installed::~Installed() {
  platform::systemCalls = &platform::posixCalls;
  platform::GiveBackInterrupt();
  current = nullptr;
}

int RunProgram() {
  try {
    velk::RunProgram();
  } catch (const ProcessEnd& end) {
    return end.status;
  }
}

std::string Numbers(const std::vector<long long>& numbers) {
  std::string text;
  for (const long long n : numbers) {
    text += std::to_string(n) + ' ';
  }
  return text;
}

} // namespace fake

#include "tests/support/fake_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform/platform.h"

namespace fake {

namespace {

constexpr int FirstHandle = 3;

Handle* Lookup(System* current, int handle) {
  const auto index = static_cast<std::size_t>(handle - FirstHandle);
  if (handle < FirstHandle || index >= current->handles.size() || !current->handles[index].open) {
    return nullptr;
  }
  return &current->handles[index];
}

// The fault of this call when it is the one that fails; a short write fails writes only.
const Fault* FaultOf(System* current, Call call) {
  current->calls.push_back(call);
  const Fault& fault = current->fault;
  if (fault.callNumber != static_cast<int>(current->calls.size()) ||
      (fault.shortWrite && call != Call::Write)) {
    return nullptr;
  }
  current->faultFired = true;
  if (fault.interrupt) {
    current->stop = 1;
    if (fault.error == 0) {
      return nullptr;
    }
  }
  errno = fault.error;
  return &fault;
}

int Open(void* context, int /*folder*/, const char* path, platform::Opening opening,
         const int* /*stop*/) {
  auto* current = static_cast<System*>(context);
  if (FaultOf(current, Call::Open) != nullptr) {
    return -1;
  }
  const std::string name = path;
  if (opening == platform::Opening::Output) {
    current->files[name]; // created where it does not exist; emptied once its lock is held
  } else if (current->files.count(name) == 0) {
    errno = ENOENT;
    return -1;
  }
  current->handles.push_back({name, 0, true});
  ++current->openHandles;
  return FirstHandle + static_cast<int>(current->handles.size()) - 1;
}

ssize_t Read(void* context, int handle, void* bytes, std::size_t count, const int* /*stop*/) {
  auto* current = static_cast<System*>(context);
  if (FaultOf(current, Call::Read) != nullptr) {
    return -1;
  }
  Handle* h = Lookup(current, handle);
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

ssize_t Write(void* context, int handle, const void* bytes, std::size_t count,
              const int* /*stop*/) {
  auto* current = static_cast<System*>(context);
  if (const Fault* fault = FaultOf(current, Call::Write)) {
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
  Handle* h = Lookup(current, handle);
  if (h == nullptr) {
    errno = EBADF;
    return -1;
  }
  current->files[h->name].append(text, count);
  return static_cast<ssize_t>(count);
}

int Close(void* context, int handle) {
  auto* current = static_cast<System*>(context);
  Handle* h = Lookup(current, handle);
  if (h != nullptr) {
    h->open = false;
    --current->openHandles;
  } else {
    ++current->unknownCloses;
  }
  // The handle is released even when the close reports a failure, as on the real system.
  if (FaultOf(current, Call::Close) != nullptr) {
    return -1;
  }
  if (h == nullptr || current->closeError != 0) {
    errno = h == nullptr ? EBADF : current->closeError;
    return -1;
  }
  return 0;
}

// The lock is always free; an ordinary file is emptied.
int Claim(void* context, int handle, const int* /*stop*/) {
  auto* current = static_cast<System*>(context);
  if (Handle* h = Lookup(current, handle)) {
    current->files[h->name].clear();
  }
  return platform::Emptied;
}

const platform::SystemCalls fakeCalls = {Open, Read, Write, Close, Claim, platform::ErrnoNumber};

} // namespace

std::optional<std::string> System::File(const std::string& name) const {
  const auto found = files.find(name);
  if (found == files.end()) {
    return std::nullopt;
  }
  return found->second;
}

platform::System System::Platform() { return {&fakeCalls, this, platform::CurrentFolder, &stop}; }

Installed::Installed() : owned(std::make_unique<velk::Run>()), run(*owned) {
  velk::StartUp(run, system.Platform());
}

void EndAsTheProgram(Installed& fake) { fake.system.standardOutput += fake.run.ReportLine(); }

int RunProgram(Installed& fake) {
  velk::RunProgram(fake.run, fake.system.Platform());
  EndAsTheProgram(fake);
  return fake.run.ExitStatus() & 0xFF;
}

std::string Numbers(const std::vector<long long>& numbers) {
  std::string text;
  for (const long long n : numbers) {
    text += std::to_string(n) + ' ';
  }
  return text;
}

} // namespace fake

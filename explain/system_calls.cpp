/*
 * Stands between a run and the platform's calls as a table of plain functions, each getting its
 * object back through the context pointer. Open swaps in the given input and notes its handle;
 * Read uses that handle to tell which bytes to copy to the trace. The remaining calls pass
 * straight to the system beneath, with that system's own context.
 */
#include "explain/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace explain {

namespace {

// The cast holds only because Platform() pairs this table with a WatchedSystem as its context.
WatchedSystem& Watched(void* context) { return *static_cast<WatchedSystem*>(context); }

// The run opens nothing but its input: whatever name it binds, the file velk-explain was
// given is the one opened.
int Open(void* context, int folder, const char* /*path*/, platform::Opening opening,
         const int* stop) {
  WatchedSystem& system = Watched(context);
  if (opening != platform::Opening::Input) {
    errno = EACCES; // never reached: velk-explain writes no result
    return -1;
  }
  // Standard input is duplicated so that the run's Close ends the copy and leaves descriptor 0
  // open.
  system.inputHandle = system.inputPath == "-"
                           ? ::dup(STDIN_FILENO)
                           : system.beneath.calls->open(system.beneath.context, folder,
                                                        system.inputPath.c_str(), opening, stop);
  return system.inputHandle;
}

ssize_t Read(void* context, int handle, void* bytes, std::size_t count, const int* stop) {
  WatchedSystem& system = Watched(context);
  const ssize_t got =
      system.beneath.calls->read(system.beneath.context, handle, bytes, count, stop);
  // End of input (0) and errors (negative) deliver nothing; a -1 cast to size_t would become a
  // huge length.
  if (got > 0 && handle == system.inputHandle) {
    system.trace.Delivered(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(got));
  }
  return got;
}

ssize_t Write(void* context, int handle, const void* bytes, std::size_t count, const int* stop) {
  const WatchedSystem& system = Watched(context);
  return system.beneath.calls->write(system.beneath.context, handle, bytes, count, stop);
}

int Close(void* context, int handle) {
  const WatchedSystem& system = Watched(context);
  return system.beneath.calls->close(system.beneath.context, handle);
}

int Claim(void* context, int handle, const int* stop) {
  const WatchedSystem& system = Watched(context);
  return system.beneath.calls->claim(system.beneath.context, handle, stop);
}

// The errors are those of the files beneath.
std::int16_t ErrorNumber(void* context, platform::Operation operation, int error) {
  const WatchedSystem& system = Watched(context);
  return system.beneath.calls->errorNumber(system.beneath.context, operation, error);
}

const platform::SystemCalls watchedCalls = {Open, Read, Write, Close, Claim, ErrorNumber};

} // namespace

// The path and the trace are kept by reference, so both must outlive this object; a temporary
// string would dangle.
WatchedSystem::WatchedSystem(const std::string& path, InputTrace& input,
                             const platform::System& below)
    : inputPath(path), trace(input), beneath(below) {}

// The result points back to this object, which must stay alive as long as the run uses it.
platform::System WatchedSystem::Platform() {
  return {&watchedCalls, this, beneath.folder, beneath.stop};
}

} // namespace explain

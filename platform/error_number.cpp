#include <cerrno>

#include "platform/failure_numbers.h"
#include "platform/platform.h"

namespace velk::platform {

namespace {

constexpr unsigned Bit(Operation operation) { return 1U << static_cast<unsigned>(operation); }

constexpr unsigned AtOpen = Bit(Operation::Open);
constexpr unsigned AtCreate = Bit(Operation::Create);
constexpr unsigned AtRead = Bit(Operation::Read);
constexpr unsigned AtWrite = Bit(Operation::Write);
constexpr unsigned AtClose = Bit(Operation::Close);
constexpr unsigned AtFolder = Bit(Operation::Folder);

struct Translation {
  int error;
  unsigned operations;
  std::int16_t number;
};

// How the system's failures become the program's failure numbers. A failure of the medium
// or the drive is a device failure; every errno not listed passes through as it is.
constexpr Translation translations[] = {
    {ENOENT, AtOpen, failure::NoSuchFile},
    // A create only fails so for a missing directory; a folder, when it is missing itself.
    {ENOENT, AtCreate | AtFolder, failure::NoSuchPath},
    {ENOTDIR, AtOpen | AtCreate | AtFolder, failure::NoSuchPath},
    {EMFILE, AtOpen | AtCreate | AtFolder, failure::TooManyOpenFiles},
    {ENFILE, AtOpen | AtCreate | AtFolder, failure::TooManyOpenFiles},
    {EACCES, AtOpen | AtCreate | AtRead | AtFolder, failure::AccessDenied},
    {EPERM, AtOpen | AtCreate | AtRead | AtFolder, failure::AccessDenied},
    {EISDIR, AtOpen | AtCreate | AtRead, failure::AccessDenied},
    {ENOSPC, AtCreate | AtWrite | AtClose, failure::DiskFull},
#ifdef EDQUOT // not in the C library of Windows, whose calls report no errno values
    {EDQUOT, AtCreate | AtWrite | AtClose, failure::DiskFull},
#endif
    {EFBIG, AtCreate | AtWrite | AtClose, failure::DiskFull},
    {EROFS, AtCreate | AtWrite | AtClose, failure::WriteProtected},
    {ENXIO, AtOpen | AtCreate, failure::DriveNotReady},
    {ENODEV, AtOpen | AtCreate, failure::DriveNotReady},
#ifdef ENOMEDIUM
    {ENOMEDIUM, AtOpen | AtCreate, failure::DriveNotReady},
#endif
    {EIO, AtCreate | AtWrite | AtClose, failure::WriteFault},
    {EIO, AtOpen | AtRead, failure::ReadFault},
};

} // namespace

std::int16_t ErrorNumber(Operation operation, int error) {
  if (error == EINTR) {
    return CutShort;
  }
  for (const Translation& translation : translations) {
    if (translation.error == error && (translation.operations & Bit(operation)) != 0) {
      return translation.number;
    }
  }
  return static_cast<std::int16_t>(error);
}

} // namespace velk::platform

#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

// Programs of the build run as an unprivileged user, who may reach only what others may. The
// checkout may lie in a folder that such a user may not enter (a clone under `mktemp -d`, or
// in root's home), and an emulator of a cross build opens the program as that user: such a
// test runs a copy of the program from a folder of its own that others may enter. The
// emulator's own files are the system's, taken where they are.
namespace support {

// Whether others may search every folder above path and read path itself.
inline bool OthersMayReach(const std::filesystem::path& path) {
  const std::filesystem::path absolute = std::filesystem::absolute(path);
  struct stat status {};
  if (stat(absolute.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) {
    return false;
  }
  for (std::filesystem::path folder = absolute.parent_path();; folder = folder.parent_path()) {
    if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
      return false;
    }
    if (folder == folder.root_path()) {
      return true;
    }
  }
}

// Why the emulator's words (a cross build's qemu and the root it is given) keep an
// unprivileged user from running a program of the build: a file of theirs out of that
// user's reach. "" where nothing does, natively too.
inline std::string EmulatorOutOfReach(const std::string& emulator) {
  std::istringstream words(emulator);
  for (std::string word; words >> word;) {
    if (word.front() == '/' && !OthersMayReach(word)) {
      return "the emulator's " + word + " is out of an unprivileged user's reach";
    }
  }
  return "";
}

// A copy of the program in folder, made where it is missing; both are open to others. ""
// when it cannot be made.
inline std::filesystem::path CopyForOthers(const std::filesystem::path& program,
                                           const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  constexpr fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  const fs::path copy = folder / program.filename();
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (!failed) {
    fs::permissions(folder, open, failed);
  }
  if (!failed) {
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, failed);
  }
  if (!failed) {
    fs::permissions(copy, open, failed);
  }
  return failed ? fs::path() : copy;
}

} // namespace support

#pragma once

#include <csetjmp>
#include <cstdint>

#include "platform/failure_numbers.h"
#include "platform/platform.h"
#include "reader/block.h"

// Text files: blocks read from them (the numbers in them are the reader's, reader/), numbers
// and line ends written to them. No operation here stops the program or returns a failure,
// but at the user's interrupt: a failure only stores its number in failureCode, and the
// caller's CheckFileResult stops the run with it.
namespace velk {

// An output file's text is written out in pieces of BufferSize bytes; an input file is read
// in blocks of ReadBlockSize (reader/block.h). Both use the one buffer of the TextFile.
inline constexpr std::uint16_t BufferSize = 128;
inline constexpr std::uint16_t MaxNameLength = 79;
inline constexpr std::uint16_t MaxNumberLength = 32;

enum class FileState : std::uint8_t { Closed, OpenForReading, OpenForWriting };

struct TextFile {
  char name[MaxNameLength + 1];
  FileState state;
  int handle;
  // Reading: bytes the last block delivered. Unused while writing.
  std::uint32_t fillCount;
  // Reading: the next unread byte, 0 <= position <= fillCount. Writing: bytes buffered.
  std::uint32_t position;
  // Reading: a read has returned 0. No further read is made: on a terminal or a FIFO, what
  // comes after the end is not part of the input.
  bool atEnd;
  // Reading: the block, sealed with fillCount bytes (reader/block.h) whenever the file is
  // read. Writing: bytes buffered from its first on.
  reading::Block buffer;
};

// Names the call of CheckFileResult or CheckStackRoom (or a limit check) that stopped a run.
using Place = std::uint16_t;

// Where a failure was detected. The pair 0, 0 is no location: a stop without a report line.
struct FailureLocation {
  std::uint16_t module;
  Place place;
};

// "Runtime error NNN at MMMM:PPPP." CR LF.
inline constexpr std::uint16_t ReportLength = 33;

// The stop sequence's two routines that change how a run ended (textio/failure_stop.h).
struct Frame;
void StartUp(Frame& frame, const platform::System& system);
[[noreturn]] void StopProgram(Frame& frame, std::uint16_t status, FailureLocation location);

// What one run keeps of its text files and its end: everything the text files and the stop
// sequence change belongs to the run's frame, so that runs can follow one another and go on
// at once. StartUp makes it ready for a run.
struct Frame {
  // The number of the pending failure, 0 while none is. Set by a failing operation,
  // replacing what was there; nothing sets it back to 0 during a run.
  std::int16_t failureCode;
  // The solver's two files, closed by the stop sequence whenever the run ends.
  TextFile inputFile;
  TextFile outputFile;
  // The system the files are reached through, and the caller's stop request (as
  // platform::Kept keeps it).
  platform::System system;
  // The folder EnterFolder opened for the run, -1 for none.
  int folderHandle;

  // How the run ended, once it has: the status, where the failure was detected, and the
  // report line (empty when there is no location). StartUp clears them and the stop sequence
  // alone sets them (textio/failure_stop.h).
  std::uint16_t ExitStatus() const { return exitStatus; }
  FailureLocation Location() const { return location; }
  const char* ReportLine() const { return reportLine; }

private:
  friend void StartUp(Frame& frame, const platform::System& system);
  friend void StopProgram(Frame& frame, std::uint16_t status, FailureLocation location);

  std::uint16_t exitStatus;
  FailureLocation location;
  char reportLine[ReportLength + 1];

public:
  // Where the stop sequence goes on: RunUntilStopped, which started the run.
  std::jmp_buf stopped;
};

// Binds the first 79 characters of name; the file is Closed with an empty buffer. Never fails.
void BindName(TextFile& file, const char* name);
// The file is open only once the system has handed over a handle; an open that the stop
// request cuts short ends the run at once, with the file Closed.
void OpenExisting(Frame& frame, TextFile& file);
// Opens the folder at path; from then on the run's files are taken by their names inside
// it, whatever its path's length. A refused open leaves the run where it was, with the
// failure pending. The stop sequence closes the folder after the files.
void EnterFolder(Frame& frame, const char* path);
// Nothing read, nothing buffered.
void EmptyBuffer(TextFile& file);
// What ReadNextBlock yields at the end of the input.
inline constexpr int EndOfInput = -1;
// Reads the next block once the buffer is used up, and yields its first byte; a failed read
// ends the input like the end of the file, with its number pending. The end of the file
// sticks: once a read has returned 0, none is made again. The user's interrupt ends the run
// here, before the next read could block.
int ReadNextBlock(Frame& frame, TextFile& file);
// Writes out an output file's buffer, then closes; a file that is not open is FileNotOpen.
// The file is Closed afterwards in every case.
void CloseFile(Frame& frame, TextFile& file);
// Hands the buffered bytes to the system in one write; they leave the buffer either way. A
// write that the stop request cuts short records nothing: the check that follows ends the
// run.
void WriteOutBuffer(Frame& frame, TextFile& file);

// Creates the bound file, or empties it once it holds its lock (platform::CreateFile). Once
// an ordinary file is emptied, the run no longer heeds its stop request: the result is
// written whole and closed, and the run ends as it would have without the stop.
void CreateForWriting(Frame& frame, TextFile& file);
// Puts the decimal text of value, led by blanks up to width. Puts nothing while a failure is
// pending, like EndLine.
void WriteNumber(Frame& frame, TextFile& file, std::int32_t value, std::int16_t width);
// Puts CR LF.
void EndLine(Frame& frame, TextFile& file);

} // namespace velk

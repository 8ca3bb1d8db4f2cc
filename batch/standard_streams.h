#pragma once

// A picture read from standard input or written to standard output, for the name "-".

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace tintorel::batch {

// Called first thing in main: a standard stream that the program was started without gets
// /dev/null in its place, so that no file the program opens later takes its number and
// receives a picture meant for standard output; reading or writing it then fails as closed.
void HoldClosedStandardStreams();

// Reads standard input to its end, at most uMaxBytes (more raises tintorel::Error saying the
// picture is too large). Raises tintorel::Error when it can't be read.
std::string ReadStandardInput(std::size_t uMaxBytes);

// Writes the parts to standard output; raises tintorel::Error when the reader has gone (a
// closed pipe gives EPIPE, SIGPIPE being ignored), the disk is full, or standard output is a
// terminal, which a picture would only garble.
void WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace tintorel::batch

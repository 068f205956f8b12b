#pragma once

#include "openfile.h"
#include "sizelimits.h"

#include <array>
#include <cstdint>
#include <exception>
#include <ostream>
#include <streambuf>
#include <string>

namespace tavelin::tools {

// Reads a whole file into memory; raises ToolError naming the file and the reason, also for
// anything that is not a regular file (a device, a FIFO, a socket, a folder) and for a file of
// more than `maxBytes`.
std::string ReadWholeFile(const std::string &path, std::uint64_t maxBytes = limits::kSourceBytes);

// Makes sure that an input which another reader is about to open is a regular file of at most
// `maxBytes`: opens it without blocking (a FIFO without a writer would wait for ever, a device
// such as /dev/zero never ends) and raises ToolError naming the file when it is not. A file that
// cannot be opened at all is left to the reader, which reports that in its own words.
void RequireRegularInput(const std::string &path,
                         std::uint64_t maxBytes = limits::kInspectedFileBytes);

// True when both paths name the same existing file, so that writing one would destroy the other.
bool SameFile(const std::string &a, const std::string &b);

// What a name is when it is no regular file, for "cannot read X: it is ...".
std::string NotAFile(FileKind kind);

// Why a file could not be opened or read: what it is when it is no regular file, otherwise the
// system's reason.
std::string FailureReason(const FileError &error);

// The run-time's message of a failed file operation ("File not found"), in the reader's
// language.
std::string RunTimeMessage(const InOutError &error);

// An error of the engine or of a tool for the teacher, in the reader's language: the run-time's
// message ("File not found") and the sentences the engine has for a file's contents ("the question
// file promises more questions than it holds") translated, the file and any further line kept.
std::string DescribeError(const std::exception &error);

// The reason for a failed system call, as the system words it.
std::string SystemReason(int errnum);

// A stream buffer that writes to a file descriptor (which it does not own) and remembers why a
// write failed. Nothing is written when it is destroyed: its owner flushes and looks at the result.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd);

    // The errno of the first failed write, 0 while every write has succeeded.
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *bytes, std::streamsize count) override;
    int sync() override;

private:
    bool Drain();
    bool WriteAll(const char *bytes, std::size_t count);

    int m_fd = -1;
    int m_error = 0;
    std::array<char, 1 << 16> m_buffer{};
};

// An output stream over a file descriptor, such as the tools' standard output.
class DescriptorStream : public std::ostream {
public:
    explicit DescriptorStream(int fd) : std::ostream(nullptr), m_buffer(fd) { rdbuf(&m_buffer); }

    int error() const { return m_buffer.error(); }

private:
    DescriptorBuffer m_buffer;
};

// Flushes `out` and raises ToolError ("cannot write to WHAT: reason") when anything written to
// it was lost.
void FinishOutput(std::ostream &out, const std::string &what);

} // namespace tavelin::tools

// SPDX-License-Identifier: MIT
// Fixture helpers: a fresh temporary folder per test and small file builders.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

namespace testfiles
{
// A folder under $TMPDIR (or /tmp) that is removed, with everything in it, on destruction.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of `relative` inside the folder.
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

// A fresh tmpfs mounted on `path` (made if missing) while it lives: another file
// system inside a test's tree. Mounting needs root; Mounted() says whether it worked,
// so that a test can skip without.
class TmpfsMount
{
public:
    explicit TmpfsMount(const std::string& path);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// An environment variable of this process set to `value` (none: unset) while it
// lives, then put back as it was.
class EnvironmentSetting
{
public:
    EnvironmentSetting(const char* name, const std::optional<std::string>& value);
    ~EnvironmentSetting();
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// A full disk, for this process while it lives: writes past `bytes` in any file
// fail with EFBIG (the signal that would end the process is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous;
    void (*m_previousHandler)(int);
};

// Few descriptors left, for this process while it lives: the soft limit on open files
// is set so that `spare` more can be opened than are open now.
class OpenFilesLimit
{
public:
    explicit OpenFilesLimit(rlim_t spare);
    ~OpenFilesLimit();
    OpenFilesLimit(const OpenFilesLimit&) = delete;
    OpenFilesLimit& operator=(const OpenFilesLimit&) = delete;

private:
    rlimit m_previous;
};

// Creates the parent folders of `path` as needed, then the file with these bytes.
void WriteFile(const std::string& path, const std::string& bytes);
// `size` bytes of a deterministic pattern seeded by `seed`.
std::string RandomBytes(std::size_t size, unsigned seed);
// `bytes` with the byte at `at` changed: the same size, other content.
std::string OneByteChanged(std::string bytes, std::size_t at);
// A file of RandomBytes(size, seed).
void MakeFileOfSize(const std::string& path, std::uint64_t size, unsigned seed = 0);
void MakeDirs(const std::string& path);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Names in a folder other than . and .., sorted.
std::vector<std::string> Listing(const std::string& folder);
// Lines of a text (split at '\n'; a final '\n' adds no empty line).
std::vector<std::string> Lines(const std::string& text);
// The lines that another process has finished writing to `path` so far. A shell's `>>`
// makes the file before it writes, and a line may come in more than one write: a last
// line without its '\n' is not counted, and a file not made yet holds none.
std::vector<std::string> CompleteLines(const std::string& path);
// The byte-order mark that starts the text results.
extern const std::string kBom;
// Upper-case hexadecimal SHA-256 of some bytes, computed independently of the engine.
std::string Sha256Hex(const std::string& bytes);
// Runs a shell command, returns its standard output; the exit status goes to *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
} // namespace testfiles

// SPDX-License-Identifier: MIT
// Reads small files whole, many of them per system call where the kernel allows it.
//
// Over many small files a run costs system calls rather than bytes: an open, a read
// and a close per file, each costing several microseconds on a virtual machine. An
// io_uring ring takes a chain of open, read and close for each of a batch of files and
// runs all of them in one call, which measured well under half the time of the plain
// calls on 100,000 files of 4 KiB. Where io_uring cannot be used (an older kernel, a
// sandbox that forbids it) each file is opened, read and closed in turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/os/FileDescriptor.h"

class WholeReads
{
public:
    // Where file k is: an open folder and a name in it, and its length as measured.
    struct Place
    {
        int folder = AT_FDCWD;  // an open folder; AT_FDCWD when `name` is a whole path
        int error = 0;          // not 0: the folder cannot be opened, and why
        const char* name = nullptr;  // valid until the next call of the placer
        std::uint64_t size = 0;
        // Counts the bytes read from the file, as OpenFile::bytesRead does.
        std::atomic<std::uint64_t>* bytesRead = nullptr;
    };
    // The folder of each place stays open, its number not reused, until the releaser is
    // called: the kernel opens the files of a batch only when the batch runs. A placer
    // that can hold no more folders says so as a want of descriptors (EMFILE).
    using Placer = std::function<Place(std::size_t)>;
    using Releaser = std::function<void()>;

    // What reading file k gave. A file is read up to one byte past its measured
    // length, so that one that grew since is seen.
    struct Read
    {
        std::size_t k = 0;
        int openError = 0;  // the file could not be opened (errno)
        int readError = 0;  // it was opened but could not be read (errno)
        const unsigned char* bytes = nullptr;  // valid during the callback only
        std::size_t length = 0;
        // The bytes are all of the file, and as many as measured: false for a file
        // that grew or shrank since.
        bool asMeasured = false;
    };
    using Use = std::function<void(const Read&)>;

    enum class Calls { Batched, Plain };

    // Batched falls back to Plain where the kernel refuses the ring. A batch holds at
    // most `mostOpen` files open at once.
    WholeReads(Placer place, Releaser release, Calls calls = Calls::Batched, std::size_t mostOpen = kMostPerCall);
    ~WholeReads();
    WholeReads(const WholeReads&) = delete;
    WholeReads& operator=(const WholeReads&) = delete;

    // Whether files are read through the ring.
    bool Batched() const { return m_ring != nullptr; }

    // Reads each of `members` (files measured at no more than kMostBytes) and hands
    // the outcome to `use`, in no particular order. Stops taking new files once
    // `stopped()` is true.
    void ForEach(const std::vector<std::size_t>& members, const std::function<bool()>& stopped, const Use& use);

    static constexpr std::size_t kMostBytes = 64 * 1024;
    // Files per call, where descriptors are plenty.
    static constexpr std::size_t kMostPerCall = 64;

private:
    struct Ring;

    void ReadPlain(std::size_t k, const Use& use);
    Read PlainRead(std::size_t k);

    Placer m_place;
    Releaser m_release;
    std::unique_ptr<Ring> m_ring;
    std::vector<unsigned char> m_buffer;  // plain reads
};

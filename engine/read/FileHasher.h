// SPDX-License-Identifier: MIT
// SHA-256 of one whole open file, read in large blocks by a plain read loop that feeds
// Crypto++ (measured faster than a FileSource pipeline), polling for cancel between blocks.
// A file is read up to one byte past the length step 2 measured and no further: a
// device put in a file's place would otherwise be read for ever, and a file of another
// length than measured is not the file the run grouped by size.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cryptopp/sha.h>

#include "engine/model/FileEntries.h"
#include "engine/os/FileDescriptor.h"

class FileHasher
{
public:
    // Changed: the file ended before, or went on past, the length measured.
    enum class Result { Ok, ReadError, Changed, Cancelled };

    explicit FileHasher(std::function<bool()> cancelled);

    // On ReadError, `error` is the errno of the failed read.
    Result Hash(const OpenFile& file, Sha256Digest& digest, int& error);

private:
    std::function<bool()> m_cancelled;
    CryptoPP::SHA256 m_sha;
    // Not cleared first: its pages are taken only once a file is read into them.
    std::unique_ptr<unsigned char[]> m_buffer;
};

// SHA-256 of one whole open file, read in large blocks by a plain read loop that feeds
// Crypto++ (measured faster than a FileSource pipeline), polling for cancel between blocks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cryptopp/sha.h>

#include "engine/FileDescriptor.h"
#include "engine/FileEntries.h"

class FileHasher
{
public:
    enum class Result { Ok, ReadError, Cancelled };

    explicit FileHasher(std::function<bool()> cancelled);

    // On ReadError, `error` is the errno of the failed read.
    Result Hash(const OpenFile& file, Sha256Digest& digest, int& error);

private:
    std::function<bool()> m_cancelled;
    CryptoPP::SHA256 m_sha;
    // Not cleared first: its pages are taken only once a file is read into them.
    std::unique_ptr<unsigned char[]> m_buffer;
};

// SPDX-License-Identifier: MIT
// sha_file: SHA-256 of each file named, read in 1 MiB blocks with read() and fed to
// CryptoPP::SHA256::Update, single-threaded -- the way the engine hashes (its blocks
// are 256 KiB).
// Prints "HEX  PATH" per file, like sha256sum.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cryptopp/sha.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sha_file FILE...\n");
        return 2;
    }
    std::vector<unsigned char> buf(1u << 20);
    int status = 0;
    for (int i = 1; i < argc; i++) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "sha_file: %s: %s\n", argv[i], std::strerror(errno));
            status = 1;
            continue;
        }
        CryptoPP::SHA256 sha;
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0) sha.Update(buf.data(), static_cast<size_t>(n));
        if (n < 0) {
            std::fprintf(stderr, "sha_file: %s: %s\n", argv[i], std::strerror(errno));
            status = 1;
        }
        close(fd);
        unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
        sha.Final(digest);
        for (unsigned char b : digest) std::printf("%02x", b);
        std::printf("  %s\n", argv[i]);
    }
    return status;
}

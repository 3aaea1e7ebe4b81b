// SPDX-License-Identifier: MIT
// gen_corpus: writes a deterministic test tree for timing duplicate finders.
//
//   gen_corpus [--seed S] mixed N      OUTDIR
//   gen_corpus [--seed S] large [SCALE] OUTDIR
//   gen_corpus [--seed S] fixed4k N    OUTDIR
//   gen_corpus [--seed S] groups N G   OUTDIR
//
// The same seed and arguments give a byte-identical tree (names and contents;
// timestamps are not controlled). OUTDIR must not exist yet, or be empty.
// A short summary of what was planted goes to stdout.
//
// Every file's bytes come from a PRNG stream keyed by a "content id", so a copy
// is just a second file written from the same id, and a near-copy is the same
// stream with one byte flipped (first, last or middle byte).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Plans a test tree as a list of FileSpec in memory, then streams each spec to disk through one
// Writer. Mixed, Fixed4k and Groups pass their specs to WriteTree, which picks folders and names;
// Large places its own files in six fixed folders. One Rng per shape makes the layout choices,
// while Writer derives a separate stream for each file from the seed and content id, so contents
// do not depend on writing order. Adding or moving a draw from the shape's Rng changes the tree
// that a given seed produces. A failed system call ends the program and leaves what was already
// written.
[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "gen_corpus: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Exits with 2, so that a caller can tell a wrong command line from a failed system call, which
// Die ends with 1.
[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: gen_corpus [--seed S] mixed N OUTDIR\n"
                 "       gen_corpus [--seed S] large [SCALE] OUTDIR\n"
                 "       gen_corpus [--seed S] fixed4k N OUTDIR\n"
                 "       gen_corpus [--seed S] groups N G OUTDIR\n");
    std::exit(2);
}

// Advances x in place, so repeated calls turn one seed into a series of different words.
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// xoshiro256**: fast enough that writing, not generating, is the cost.
class Rng
{
public:
    explicit Rng(uint64_t seed)
    {
        // An all-zero state would make this generator return zeros for ever. SplitMix maps four
        // different counter values to four different words, so at most one of them is zero,
        // whatever the seed.
        for (auto& w : s_) w = SplitMix(seed);
    }
    uint64_t Next()
    {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }
    // Gives 0..n-1. For n = 0 it returns 0 without drawing, which avoids a division by zero and
    // leaves the stream where it was.
    uint64_t Below(uint64_t n) { return n ? Next() % n : 0; }
    // Scales the top 53 bits, as many as a double holds exactly, to 0 <= u < 1. As 1 is never
    // reached, Chance(1.0) always holds and Chance(0.0) never does, yet both still use up one
    // draw.
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Unit() < p; }
    // Fills whole 8-byte words, then the tail.
    void Fill(unsigned char* p, size_t n)
    {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const uint64_t v = Next();
            std::memcpy(p + i, &v, 8);
        }
        // The tail takes the start of one more word and drops the rest, so filling in pieces
        // matches a single fill only if every piece but the last is a multiple of 8 bytes long.
        if (i < n) {
            const uint64_t v = Next();
            std::memcpy(p + i, &v, n - i);
        }
    }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

enum class Flip : uint8_t { None, First, Last, Middle };

// What one file holds: a content stream, a length, and at most one flipped byte.
struct FileSpec
{
    uint64_t content = 0;
    uint64_t size = 0;
    Flip flip = Flip::None;
    // XORed into the chosen byte. It has to be nonzero when flip is set, or the near-copy would be
    // an exact copy; the planners draw it from 1..255.
    uint8_t flipXor = 0;
};

// Gives the absolute offset of the flipped byte, or UINT64_MAX for none. For 10 bytes, Last is 9
// and Middle is 5; for 1 byte all three are 0. The size must not be 0, as Last would wrap around;
// Write checks that first.
uint64_t FlipOffset(const FileSpec& f)
{
    switch (f.flip) {
    case Flip::First: return 0;
    case Flip::Last: return f.size - 1;
    case Flip::Middle: return f.size / 2;
    default: return UINT64_MAX;
    }
}

// Filled from two sides: Writer counts files and bytes in its own instance, and WriteTree sets
// only folders in the one it is given.
struct Totals
{
    uint64_t files = 0, folders = 0, bytes = 0;
};

class Writer
{
public:
    explicit Writer(uint64_t seed) : seed_(seed), buf_(kBuf) {}

    // Writes the bytes that f describes to name inside the open folder dirfd.
    void Write(int dirfd, const std::string& name, const std::string& shownPath, const FileSpec& f)
    {
        // O_EXCL turns a name that already exists into an error instead of overwriting it.
        const int fd = openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) Die("create " + shownPath);
        // Only the seed and the content id select the stream, so equal ids give equal bytes under
        // any name or folder. The multiplier is odd, so different ids cannot end up with the same
        // stream seed.
        Rng stream(seed_ ^ (f.content * 0xd1342543de82ef95ULL) ^ 0x5bd1e9955bd1e995ULL);
        const uint64_t flipAt = f.size ? FlipOffset(f) : UINT64_MAX;
        uint64_t done = 0;
        while (done < f.size) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kBuf, f.size - done));
            stream.Fill(buf_.data(), n);
            // flipAt counts from the start of the file, so it is shifted into the current chunk.
            // With 5,000,000 bytes and Last, flipAt is 4,999,999; the second chunk starts at
            // 4,194,304, so buf_[805,695] changes.
            if (flipAt >= done && flipAt < done + n) buf_[flipAt - done] ^= f.flipXor;
            size_t off = 0;
            while (off < n) {
                const ssize_t w = ::write(fd, buf_.data() + off, n - off);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    Die("write " + shownPath);
                }
                // write may accept fewer bytes than asked, so the loop goes on from where it
                // stopped.
                off += static_cast<size_t>(w);
            }
            done += n;
        }
        // Some file systems report a failed write only at close, so the file is counted after this
        // check.
        if (close(fd) != 0) Die("close " + shownPath);
        totals.files++;
        totals.bytes += f.size;
    }

    Totals totals;

private:
    // A multiple of 8, so that only a file's last chunk can end in a partial word and the contents
    // match one continuous Fill.
    static constexpr size_t kBuf = 4u << 20;
    uint64_t seed_;
    std::vector<unsigned char> buf_;
};

// Folders numbered 0..n-1 in a tree: node k's children are k*b+1 .. k*b+b, so a
// parent always precedes its children and the depth stays within maxDepth.
class FolderTree
{
public:
    // Only works out paths; WriteTree creates the folders. It takes the smallest fan-out b that
    // fits count within maxDepth: at depth 6, b = 2 holds 127 folders and b = 3 holds 1093, so 200
    // folders use b = 3.
    FolderTree(const std::string& root, uint64_t count, int maxDepth, Rng& rng, double hiddenShare)
    {
        uint64_t b = 2;
        while (Capacity(b, maxDepth) < count) b++;
        paths_.reserve(count);
        paths_.push_back(root);
        for (uint64_t k = 1; k < count; k++) {
            // With b = 3, node 5 has parent (5 - 1) / 3 = 1. The parent is always less than k, so
            // its path is already in the list.
            const uint64_t parent = (k - 1) / b;
            const bool hidden = rng.Chance(hiddenShare);
            char name[40];
            std::snprintf(name, sizeof name, "%sdir%llu", hidden ? "." : "", (unsigned long long)k);
            paths_.push_back(paths_[parent] + "/" + name);
        }
    }
    uint64_t Count() const { return paths_.size(); }
    const std::string& Path(uint64_t k) const { return paths_[k]; }

private:
    // Sums b^0 to b^depth, the root included: for b = 2 and depth 6, 1 + 2 + 4 + ... + 64 = 127.
    static uint64_t Capacity(uint64_t b, int depth)
    {
        uint64_t total = 0, level = 1;
        for (int d = 0; d <= depth; d++) {
            total += level;
            level *= b;
        }
        return total;
    }
    std::vector<std::string> paths_;
};

// Accepts a new folder or an existing empty one, and stops at the first entry found, so the tree
// is not mixed with older files. Only the last path component is created; its parent must exist.
void MakeRoot(const std::string& root)
{
    if (mkdir(root.c_str(), 0755) == 0) return;
    if (errno != EEXIST) Die("mkdir " + root);
    DIR* d = opendir(root.c_str());
    if (!d) Die("open " + root);
    for (dirent* e; (e = readdir(d));) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) {
            std::fprintf(stderr, "gen_corpus: %s is not empty\n", root.c_str());
            std::exit(1);
        }
    }
    closedir(d);
}

// Writes specs in order into the folder tree, `perFolder` files at a time
// (30..70 when perFolder is 0), with a few hidden and awkward names.
void WriteTree(const std::string& root, const std::vector<FileSpec>& specs, Rng& rng, Writer& w,
               double hiddenShare, bool oddNames, Totals& totals)
{
    const uint64_t n = specs.size();
    std::vector<uint64_t> folderOf(n);
    // Folders are assigned before anything is written, as FolderTree needs their number to choose
    // its fan-out. If the first two draws are 40 and 65, 100 files fill folder 0 with 40 and
    // folder 1 with 60.
    uint64_t folder = 0, left = 30 + rng.Below(41);
    for (uint64_t i = 0; i < n; i++) {
        if (left == 0) {
            folder++;
            left = 30 + rng.Below(41);
        }
        folderOf[i] = folder;
        left--;
    }
    // Folder numbers never fall as i grows, so the last file's number plus one is the count.
    // Without files only the root remains.
    FolderTree tree(root, n ? folderOf[n - 1] + 1 : 1, 6, rng, hiddenShare);

    static const char* const kExt[] = {".txt", ".dat", ".jpg", ".png", ".pdf", ".cpp", ".h", ".json", ".log", ""};
    int dirfd = -1;
    uint64_t openFolder = UINT64_MAX;
    for (uint64_t i = 0; i < n; i++) {
        // Each folder is opened once and in rising order, so a parent exists before mkdir is
        // called for its child. Folder 0 is the root, which the caller must have made.
        if (folderOf[i] != openFolder) {
            if (dirfd >= 0) close(dirfd);
            openFolder = folderOf[i];
            const std::string& p = tree.Path(openFolder);
            if (openFolder != 0 && mkdir(p.c_str(), 0755) != 0) Die("mkdir " + p);
            dirfd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dirfd < 0) Die("open " + p);
        }
        char name[96];
        const char* ext = kExt[rng.Below(sizeof kExt / sizeof *kExt)];
        const double r = rng.Unit();
        // One draw picks the kind of name. With hiddenShare 0.02, r = 0.01 gives a hidden name,
        // 0.021 one with spaces, 0.024 one with quotes, and 0.5 a plain one. The index i in each
        // name keeps them unique.
        if (r < hiddenShare)
            std::snprintf(name, sizeof name, ".hidden%llu%s", (unsigned long long)i, ext);
        else if (oddNames && r < hiddenShare + 0.003)
            std::snprintf(name, sizeof name, "name with space, comma %llu%s", (unsigned long long)i, ext);
        else if (oddNames && r < hiddenShare + 0.005)
            std::snprintf(name, sizeof name, "caf\xc3\xa9 \"quoted\" %llu%s", (unsigned long long)i, ext);
        else
            std::snprintf(name, sizeof name, "f%07llu%s", (unsigned long long)i, ext);
        w.Write(dirfd, name, tree.Path(openFolder) + "/" + name, specs[i]);
    }
    if (dirfd >= 0) close(dirfd);
    totals.folders = tree.Count();
}

// Log-normal around ~1 KiB, cut to 1..256 KiB: median ~1.1 KiB, mean ~6 KiB.
uint64_t SmallSize(Rng& rng)
{
    // The limit is the logarithm of 262145 because 1 is subtracted at the end, which makes 262144
    // the largest size. A v of 7.0 gives 1096 - 1 = 1095 bytes; a v below about 0.69 gives 0, so
    // callers must cope with an empty file.
    const double kMax = std::log(262145.0);
    for (;;) {
        const double u1 = rng.Unit(), u2 = rng.Unit();
        // Box-Muller: two uniform draws become one normal value. The tiny addend keeps the
        // logarithm finite when u1 is 0.
        const double z = std::sqrt(-2.0 * std::log(u1 + 1e-300)) * std::cos(6.283185307179586 * u2);
        const double v = 7.0 + 2.0 * z;
        // Values out of range are drawn again rather than clamped, so sizes do not pile up at
        // either limit.
        if (v >= 0 && v <= kMax) return static_cast<uint64_t>(std::exp(v)) - 1;
    }
}

Flip RandomFlip(Rng& rng)
{
    static const Flip kinds[] = {Flip::First, Flip::Last, Flip::Middle};
    return kinds[rng.Below(3)];
}

void Mixed(uint64_t n, const std::string& root, uint64_t seed)
{
    Rng rng(seed ^ 0x6d69786564ULL);
    std::vector<FileSpec> specs;
    specs.reserve(n);
    std::vector<uint64_t> originals;  // indexes of non-copy specs with bytes
    std::vector<FileSpec> pending;    // copies still to be placed
    uint64_t nextContent = 1, copies = 0, groups = 0, variants = 0, empties = 0;
    while (specs.size() < n) {
        const uint64_t slotsLeft = n - specs.size();
        // Waiting copies are mixed in at random among later files. Once the free slots only just
        // suffice for them, nothing but copies is placed, so every planned copy finds room within
        // n.
        if (!pending.empty() && (slotsLeft <= pending.size() || rng.Chance(0.22))) {
            const uint64_t k = rng.Below(pending.size());
            specs.push_back(pending[k]);
            // The last entry fills the gap, which is cheap; the order of pending does not matter,
            // as it is picked from at random.
            pending[k] = pending.back();
            pending.pop_back();
            copies++;
            continue;
        }
        FileSpec f;
        const double r = rng.Unit();
        if (r < 0.005) {
            empties++;
        } else if (r < 0.12 && !originals.empty()) {
            // same size and stream as an earlier file, one byte different
            const FileSpec& base = specs[originals[rng.Below(originals.size())]];
            // The base may itself be a variant, but its flip is not carried over, so the new file
            // still differs from the plain stream in one byte.
            f.content = base.content;
            f.size = base.size;
            f.flip = RandomFlip(rng);
            f.flipXor = static_cast<uint8_t>(1 + rng.Below(255));
            variants++;
        } else {
            f.content = nextContent++;
            f.size = SmallSize(rng);
        }
        specs.push_back(f);
        // Empty files have no byte to flip, so they are kept out of originals and get no planned
        // copies.
        if (f.size == 0) continue;
        originals.push_back(specs.size() - 1);
        // slotsLeft was taken before this file was added. With nothing pending and 7 slots, 6
        // remain after it, enough for the 5 copies at most. The copies come on top of the
        // original, so a group has 3 to 6 equal files.
        if (rng.Chance(0.0714) && slotsLeft > pending.size() + 6) {
            const uint64_t k = 2 + rng.Below(4);
            for (uint64_t c = 0; c < k; c++) pending.push_back(f);
            groups++;
        }
    }
    Writer w(seed);
    Totals t;
    WriteTree(root, specs, rng, w, 0.02, true, t);
    std::printf("mixed: %llu files in %llu folders, %.1f MiB; %llu duplicated files with %llu extra copies, "
                "%llu one-byte variants, %llu empty files\n",
                (unsigned long long)w.totals.files, (unsigned long long)t.folders, w.totals.bytes / 1048576.0,
                (unsigned long long)groups, (unsigned long long)copies, (unsigned long long)variants,
                (unsigned long long)empties);
}

// All files share one size, so size alone cannot tell them apart. Up to 225 groups of 2 to 4
// copies come first, then unique files fill the list up to n.
void Fixed4k(uint64_t n, const std::string& root, uint64_t seed)
{
    Rng rng(seed ^ 0x6669786564346bULL);
    std::vector<FileSpec> specs;
    specs.reserve(n);
    uint64_t nextContent = 1, groups = 0;
    for (; groups < 225; groups++) {
        const uint64_t k = 2 + rng.Below(3);
        // A group that does not fit whole is dropped and ends the planning. With n = 5 and draws
        // of 3 and 4, one group of 3 is kept and 2 unique files follow.
        if (specs.size() + k > n) break;
        FileSpec f;
        f.content = nextContent++;
        f.size = 4096;
        for (uint64_t c = 0; c < k; c++) specs.push_back(f);
    }
    const uint64_t inGroups = specs.size();
    while (specs.size() < n) {
        FileSpec f;
        f.content = nextContent++;
        f.size = 4096;
        specs.push_back(f);
    }
    // A Fisher-Yates shuffle; without it the copies of a group would sit next to each other,
    // mostly in the same folder.
    for (uint64_t i = n; i > 1; i--) std::swap(specs[i - 1], specs[rng.Below(i)]);
    Writer w(seed);
    Totals t;
    WriteTree(root, specs, rng, w, 0.0, false, t);
    std::printf("fixed4k: %llu files of 4096 bytes in %llu folders; %llu groups holding %llu files, the rest unique\n",
                (unsigned long long)w.totals.files, (unsigned long long)t.folders, (unsigned long long)groups,
                (unsigned long long)inGroups);
}

// N files of 64 bytes in G groups of copies (N / G each, one more in the first N % G
// groups), in the usual folders: every file is a duplicate, so the time goes into the
// result writers. The same N in 1 group and in N / 2 groups shows whether writing a
// group costs more than its entries.
void Groups(uint64_t n, uint64_t g, const std::string& root, uint64_t seed)
{
    Rng rng(seed ^ 0x67726f757073ULL);
    std::vector<FileSpec> specs(n);
    for (uint64_t i = 0; i < n; i++) {
        // Deals the ids out in turn: for n = 10 and g = 4, ids 1 and 2 get three files, 3 and 4
        // get two. g must not be 0, which main checks.
        specs[i].content = 1 + i % g;
        specs[i].size = 64;
    }
    Writer w(seed);
    Totals t;
    WriteTree(root, specs, rng, w, 0.0, false, t);
    std::printf("groups: %llu files of 64 bytes in %llu folders, %llu groups of copies\n",
                (unsigned long long)w.totals.files, (unsigned long long)t.folders, (unsigned long long)g);
}

void Large(double scale, const std::string& root, uint64_t seed)
{
    Rng rng(seed ^ 0x6c61726765ULL);
    const uint64_t mb = 1000000;
    std::vector<uint64_t> usedSizes;
    auto freshSize = [&] {
        for (;;) {
            // At scale 1 this gives 20 to 200 MB. The added 1 keeps a tiny scale from giving size
            // 0, which has no byte to flip. Repeated sizes are rejected, so only planned copies
            // and variants share one.
            const uint64_t s = static_cast<uint64_t>((20 * mb + rng.Below(180 * mb)) * scale) + 1;
            if (std::find(usedSizes.begin(), usedSizes.end(), s) == usedSizes.end()) {
                usedSizes.push_back(s);
                return s;
            }
        }
    };
    // 13 groups of copies (40 files), 10 one-byte variants of group members, 18 unique.
    static const int kGroupSizes[13] = {2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 5};
    std::vector<FileSpec> specs, groupHeads;
    uint64_t nextContent = 1;
    for (int k : kGroupSizes) {
        FileSpec f;
        f.content = nextContent++;
        f.size = freshSize();
        groupHeads.push_back(f);
        for (int c = 0; c < k; c++) specs.push_back(f);
    }
    static const Flip kVariantFlips[10] = {Flip::First, Flip::Last,  Flip::Middle, Flip::First, Flip::Last,
                                           Flip::Middle, Flip::First, Flip::Last,  Flip::Middle, Flip::Last};
    // Variant v belongs to group v, so the first ten groups each get one near-copy of the same
    // size. The fixed table makes sure that all three flip positions occur whatever the seed.
    for (int v = 0; v < 10; v++) {
        FileSpec f = groupHeads[v];
        f.flip = kVariantFlips[v];
        f.flipXor = static_cast<uint8_t>(1 + rng.Below(255));
        specs.push_back(f);
    }
    // 40 copies and 10 variants leave 18 unique files. The summary printed at the end has these
    // counts as fixed text, so it must change along with the tables.
    while (specs.size() < 68) {
        FileSpec f;
        f.content = nextContent++;
        f.size = freshSize();
        specs.push_back(f);
    }
    for (size_t i = specs.size(); i > 1; i--) std::swap(specs[i - 1], specs[rng.Below(i)]);

    MakeRoot(root);
    // Parents stand before their children, as mkdir makes one level at a time. The empty entry is
    // the root itself, and the draw of Below(6) below must match the number of entries.
    static const char* const kDirs[] = {"", "/video", "/video/2019", "/backup", "/backup/old disk", "/backup/old disk/copy"};
    for (const char* d : kDirs)
        if (*d && mkdir((root + d).c_str(), 0755) != 0) Die("mkdir " + root + d);
    Writer w(seed);
    for (size_t i = 0; i < specs.size(); i++) {
        const std::string dir = root + kDirs[rng.Below(6)];
        const int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirfd < 0) Die("open " + dir);
        char name[64];
        std::snprintf(name, sizeof name, "big%02zu.bin", i);
        w.Write(dirfd, name, dir + "/" + name, specs[i]);
        close(dirfd);
    }
    std::printf("large (scale %g): %llu files, %.2f GB; 13 groups of copies (40 files), 10 one-byte variants, "
                "18 unique\n",
                scale, (unsigned long long)w.totals.files, w.totals.bytes / 1e9);
}

uint64_t ParseCount(const char* s)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 10);
    // Refuses an empty string and anything left after the digits, such as "12k".
    if (!*s || *end) Usage();
    return v;
}
}  // namespace

int main(int argc, char** argv)
{
    uint64_t seed = 1;
    int a = 1;
    // The option is recognised only ahead of the shape; without it the seed is 1, so plain runs
    // repeat as well.
    if (a + 1 < argc && std::strcmp(argv[a], "--seed") == 0) {
        seed = ParseCount(argv[a + 1]);
        a += 2;
    }
    if (a >= argc) Usage();
    const std::string shape = argv[a++];
    if (shape == "mixed" || shape == "fixed4k") {
        if (argc - a != 2) Usage();
        const uint64_t n = ParseCount(argv[a]);
        const std::string root = argv[a + 1];
        if (shape == "mixed") {
            MakeRoot(root);
            Mixed(n, root, seed);
        } else {
            MakeRoot(root);
            Fixed4k(n, root, seed);
        }
    } else if (shape == "groups") {
        if (argc - a != 3) Usage();
        const uint64_t n = ParseCount(argv[a]), g = ParseCount(argv[a + 1]);
        // No groups would mean a division by zero in Groups, and more groups than files would
        // leave some without any. Checking before MakeRoot means that a refused call creates no
        // folder.
        if (g == 0 || g > n) Usage();
        MakeRoot(argv[a + 2]);
        Groups(n, g, argv[a + 2], seed);
    } else if (shape == "large") {
        double scale = 1.0;
        if (argc - a == 2) {
            scale = std::atof(argv[a++]);
            // atof gives 0 for text that is no number, which is refused here; the negated form
            // refuses NaN too.
            if (!(scale > 0 && scale <= 10)) Usage();
        }
        if (argc - a != 1) Usage();
        // Unlike the other shapes, Large calls MakeRoot itself.
        Large(scale, argv[a], seed);
    } else {
        Usage();
    }
    return 0;
}

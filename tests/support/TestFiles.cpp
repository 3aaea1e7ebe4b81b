// SPDX-License-Identifier: MIT
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

namespace fs = std::filesystem;

namespace testfiles
{
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/twinlode-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so the pattern becomes the real path. An
    // empty TMPDIR counts as unset.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overloads keep failures from throwing out of the destructor.
    std::error_code ec;
    // Tests take permissions away; give them back so the folder can go.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        // is_directory follows links, so links are ruled out: permissions would change their
        // target, perhaps outside the tree. Access is added before increment, which is what
        // descends into the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Declare it after the TempDir that holds the path: destruction runs in reverse, and a folder
// cannot be removed while something is mounted on it.
TmpfsMount::TmpfsMount(const std::string& path) : m_path(path)
{
    MakeDirs(path);
    m_mounted = mount("twinlode-test", path.c_str(), "tmpfs", 0, "size=1m") == 0;
}

TmpfsMount::~TmpfsMount()
{
    // MNT_DETACH takes the mount out of the tree even while files in it are open.
    if (m_mounted)
        umount2(m_path.c_str(), MNT_DETACH);
}

namespace
{
void SetOrUnset(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}
} // namespace

EnvironmentSetting::EnvironmentSetting(const char* name, const std::optional<std::string>& value) : m_name(name)
{
    // Copied, because the setenv that follows may invalidate the pointer. For a variable that was
    // unset m_previous stays empty, and the destructor unsets it again.
    if (const char* previous = std::getenv(name))
        m_previous = previous;
    SetOrUnset(m_name, value);
}

EnvironmentSetting::~EnvironmentSetting() { SetOrUnset(m_name, m_previous); }

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // The standard fixes the output of mt19937, so a seed gives the same bytes everywhere.
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(rng() & 0xff);
    return bytes;
}

std::string OneByteChanged(std::string bytes, std::size_t at)
{
    // XOR with a nonzero value always changes the byte; a second call at the same place restores
    // it. `at` must be below the size.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

void MakeFileOfSize(const std::string& path, std::uint64_t size, unsigned seed)
{
    WriteFile(path, RandomBytes(size, seed));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    // Ignored before the limit drops and restored after it is lifted, so no write in between meets
    // a fatal SIGXFSZ. The hard limit stays, which lets the destructor raise the soft one again
    // without privileges.
    m_previousHandler = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, m_previous.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    signal(SIGXFSZ, m_previousHandler);
}

OpenFilesLimit::OpenFilesLimit(rlim_t spare)
{
    getrlimit(RLIMIT_NOFILE, &m_previous);
    // A new descriptor takes the lowest free number below the limit: the limit is put
    // where `spare` numbers below it are free.
    rlim_t limit = 0;
    // F_GETFD fails on a number that is not open. With 0, 1 and 2 open and spare 2, the loop
    // passes 3 and 4 as free and stops at 5; a limit of 5 leaves just those two.
    for (rlim_t free = 0;; ++limit)
        if (fcntl(static_cast<int>(limit), F_GETFD) == -1 && free++ == spare)
            break;
    const rlimit lowered = {limit, m_previous.rlim_max};
    setrlimit(RLIMIT_NOFILE, &lowered);
}

OpenFilesLimit::~OpenFilesLimit() { setrlimit(RLIMIT_NOFILE, &m_previous); }

bool Exists(const std::string& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link exists too.
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size())
    {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> CompleteLines(const std::string& path)
{
    const std::string text = ReadFile(path);
    // "a\nb" is cut to "a\n". With no newline rfind gives npos, and npos + 1 wraps to 0, leaving
    // no text.
    return Lines(text.substr(0, text.rfind('\n') + 1));
}

const std::string kBom = "\xEF\xBB\xBF";

std::string Sha256Hex(const std::string& bytes)
{
    CryptoPP::SHA256 sha;
    std::string hex;
    // Each filter owns the one attached to it, so the chain is freed with source. The first true
    // pumps all input during construction, so hex is complete on the next line; the second selects
    // upper case.
    CryptoPP::StringSource source(bytes, true,
                                  new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true)));
    return hex;
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed");
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    int rc = pclose(pipe);
    // -1 stands for a shell that did not exit normally, such as one killed by a signal.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}
} // namespace testfiles

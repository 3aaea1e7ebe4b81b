// SPDX-License-Identifier: MIT
#include "engine/clean/TrashInfo.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>

#include "engine/model/BytePath.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/TrashLayout.h"

namespace
{
constexpr std::string_view kGroup = "[Trash Info]";
constexpr std::string_view kPathKey = "Path=";
constexpr std::string_view kMovedKey = "X-Twinlode-File=";
// Far more than a path escaped three bytes for one, and a date, take.
constexpr std::size_t kMostBytes = 64 * 1024;

// Local time without a zone, such as 2024-03-05T09:07:02: 19 characters and the closing NUL, well
// within the buffer.
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Gives 0 to 15, or -1 for any other character. Lower case is taken too, although TrashInfoPath
// writes upper case only.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Path= without its escapes; none for a broken escape or a NUL, which no path holds.
std::optional<std::string> Unescaped(std::string_view value)
{
    std::string path;
    for (std::size_t k = 0; k < value.size(); ++k)
    {
        if (value[k] != '%')
        {
            path += value[k];
            continue;
        }
        // Both digits must lie inside the value: for "%4" at k = 0, 2 < 2 fails and high becomes
        // -1. A bad high digit makes low -1 too, so the next test needs to look at low alone.
        const int high = k + 2 < value.size() ? HexDigit(value[k + 1]) : -1;
        const int low = high >= 0 ? HexDigit(value[k + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, one byte of the path; no character encoding is assumed.
        path += static_cast<char>(high * 16 + low);
        k += 2;
    }
    return path;
}

std::optional<std::uint64_t> Decimal(std::string_view text)
{
    std::uint64_t value = 0;
    // from_chars takes no sign or leading space and reports overflow as an error, but it stops
    // quietly at the first other character. Comparing end with the end of the text is what refuses
    // "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// DEVICE:INODE, as X-Twinlode-File= holds it.
std::optional<FileId> ParseFileId(std::string_view text)
{
    // "2049:77" gives device 2049 and inode 77. A second colon would fall into the inode part,
    // where Decimal refuses it.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint64_t> device = Decimal(text.substr(0, colon));
    const std::optional<std::uint64_t> inode = Decimal(text.substr(colon + 1));
    if (!device || !inode)
        return std::nullopt;
    return FileId{*device, *inode};
}
} // namespace

// Works byte by byte: a space becomes %20, and a percent sign, not being in the list, becomes %25,
// which lets Unescaped reverse it. A newline becomes %0A, so the path always stays on one line.
// The bytes are unsigned because isalnum and the shift into kHex need values from 0 to 255.
std::string TrashInfoPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : path)
    {
        if (std::isalnum(c) && c < 0x80)
            escaped += static_cast<char>(c);
        else if (std::strchr("-_.!~*'()/", c) && c != '\0')
            escaped += static_cast<char>(c);
        else
            escaped += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return escaped;
}

std::string TrashInfoText(const std::string& pathLine, FileId moved)
{
    // The group line must come first, or ParseTrashInfo refuses the text. The path line must
    // follow it directly, because LeftByInterruptedMove compares the start of a file with exactly
    // these two lines.
    return std::string(kGroup) + "\n" + pathLine + "\nDeletionDate=" + Now() + "\n" + std::string(kMovedKey) +
           std::to_string(moved.device) + ":" + std::to_string(moved.inode) + "\n";
}

std::optional<TrashInfo> ParseTrashInfo(std::string_view text)
{
    std::optional<std::string> path;
    std::optional<FileId> moved;
    bool first = true, sawMoved = false;
    while (!text.empty())
    {
        // Without a newline find gives npos, so the minimum makes the rest of the text the last
        // line. The minimum below keeps remove_prefix from stepping past the end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (first && line != kGroup)
            return std::nullopt;
        if (!first && !line.empty() && line[0] == '[')
            break;  // the next group: its keys are not the trash's
        first = false;
        // The condition also assigns path. A first Path= with a broken escape refuses the whole
        // text; no later Path= is tried in its place.
        if (!path && line.substr(0, kPathKey.size()) == kPathKey && !(path = Unescaped(line.substr(kPathKey.size()))))
            return std::nullopt;
        // A flag of its own is needed because moved stays empty when the first such key is
        // malformed, and a second key must not fill it then.
        if (!sawMoved && line.substr(0, kMovedKey.size()) == kMovedKey)
        {
            sawMoved = true;
            moved = ParseFileId(line.substr(kMovedKey.size()));
        }
    }
    if (!path || path->empty())
        return std::nullopt;
    return TrashInfo{*path, moved};
}

std::optional<TrashInfo> ReadTrashInfo(int infoFolder, const std::string& entry, struct stat& st)
{
    const std::string name = entry + std::string(TrashLayout::kInfoSuffix);
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO. The checks that
    // follow measure the open descriptor, so they hold for the very file that is read.
    FileDescriptor fd(openat(infoFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
        static_cast<std::size_t>(st.st_size) > kMostBytes)
        return std::nullopt;
    // One byte over the limit, so that a file that grew after fstat shows itself by filling the
    // buffer and is refused.
    std::string text(kMostBytes + 1, '\0');
    std::size_t size = 0;
    // Short reads add up until the end of the file or a full buffer; an interrupted read adds
    // nothing and is tried again.
    for (ssize_t n; size < text.size() && (n = read(fd.get(), &text[size], text.size() - size)) != 0;)
    {
        if (n < 0 && errno != EINTR)
            return std::nullopt;
        size += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (size > kMostBytes)
        return std::nullopt;
    return ParseTrashInfo(std::string_view(text.data(), size));
}

bool NamesPath(const TrashInfo& info, std::string_view trash, std::string_view path)
{
    if (info.path[0] == '/')
        return info.path == path;
    // The leading slash makes the match begin at a whole name: "a/b" fits /mnt/a/b but not
    // /mnt/xa/b.
    const std::string suffix = "/" + info.path;
    if (path.size() < suffix.size() || path.substr(path.size() - suffix.size()) != suffix)
        return false;
    // What is left is the folder the relative path starts from: /mnt here, or nothing for /a/b,
    // which means the root.
    std::string_view top = path.substr(0, path.size() - suffix.size());
    if (top.empty())
        top = "/";
    // .Trash-$uid is in the top folder, .Trash/$uid a level deeper.
    const std::string_view holder = BytePath::Parent(trash);
    return top == holder || (BytePath::Name(holder) == TrashLayout::kSharedName && top == BytePath::Parent(holder));
}

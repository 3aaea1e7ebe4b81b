// SPDX-License-Identifier: MIT
#include "engine/read/WholeReads.h"

#include <liburing.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/os/DescriptorLimit.h"

namespace
{
// The bytes of one batch; a batch ends early when its files fill it. Pages of it are
// only taken as reads reach them (it is not cleared first).
constexpr std::size_t kArena = 256 * 1024;

// Asked of each file: one byte more than measured, so that a file that grew is seen.
std::size_t Asked(const WholeReads::Place& place)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(place.size, WholeReads::kMostBytes)) + 1;
}
} // namespace

struct WholeReads::Ring
{
    struct Slot
    {
        std::size_t k = 0;
        int folder = -1;
        std::size_t offset = 0;  // into the arena
        std::size_t asked = 0;
        std::uint64_t size = 0;  // as measured
        std::string name;
        std::atomic<std::uint64_t>* bytesRead = nullptr;
        int openResult = 0;
        int readResult = 0;
    };

    // Files per call, and the ring's registered file slots: one per file of a batch.
    explicit Ring(unsigned batch) : slots(batch) {}

    io_uring ring{};
    std::unique_ptr<unsigned char[]> arena{new unsigned char[kArena]};
    std::vector<Slot> slots;

    ~Ring() { io_uring_queue_exit(&ring); }

    // Opens, reads and closes the first `count` slots' files in one call; each file
    // is a chain, so a file that cannot be opened is not read, and every opened file
    // is closed whatever its read gave. False when the ring itself failed: what became
    // of the batch is then unknown.
    bool Run(unsigned count)
    {
        for (unsigned s = 0; s < count; ++s)
        {
            Slot& slot = slots[s];
            slot.openResult = slot.readResult = 0;
            io_uring_sqe* sqe = io_uring_get_sqe(&ring);
            io_uring_prep_openat_direct(sqe, slot.folder, slot.name.c_str(), kReadFlags, 0, s);
            sqe->flags |= IOSQE_IO_LINK;
            sqe->user_data = s * 3;
            sqe = io_uring_get_sqe(&ring);
            io_uring_prep_read(sqe, static_cast<int>(s), arena.get() + slot.offset, static_cast<unsigned>(slot.asked), 0);
            sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
            sqe->user_data = s * 3 + 1;
            sqe = io_uring_get_sqe(&ring);
            io_uring_prep_close_direct(sqe, s);
            sqe->user_data = s * 3 + 2;
        }
        for (unsigned submitted = 0; submitted < 3 * count;)
        {
            const int n = io_uring_submit(&ring);
            if (n == -EINTR)
                continue;
            if (n <= 0)
                return false;
            submitted += static_cast<unsigned>(n);
        }
        for (unsigned seen = 0; seen < 3 * count;)
        {
            io_uring_cqe* cqe = nullptr;
            const int waited = io_uring_wait_cqe(&ring, &cqe);
            if (waited == -EINTR)
                continue;
            if (waited < 0)
                return false;
            Slot& slot = slots[cqe->user_data / 3];
            if (cqe->user_data % 3 == 0)
                slot.openResult = cqe->res;
            else if (cqe->user_data % 3 == 1)
                slot.readResult = cqe->res;
            io_uring_cqe_seen(&ring, cqe);
            ++seen;
        }
        return true;
    }

    // What slot s's chain gave; the batch's folders must still be held.
    Read Answer(unsigned s) const
    {
        const Slot& slot = slots[s];
        Read read{slot.k};
        if (slot.openResult < 0)
        {
            read.openError = -slot.openResult;
        }
        else if (slot.readResult < 0)
        {
            read.readError = -slot.readResult;
        }
        else
        {
            read.bytes = arena.get() + slot.offset;
            read.length = static_cast<std::size_t>(slot.readResult);
            read.asMeasured = read.length == slot.size;
            if (slot.bytesRead)
                slot.bytesRead->fetch_add(read.length, std::memory_order_relaxed);
            // The ring reads a FIFO put in a file's place as a stream, from which
            // nothing comes, where a read at an offset fails. A file that gave less
            // than measured is checked, so that it is not taken for an emptied file.
            struct stat st;
            if (read.length < slot.size && fstatat(slot.folder, slot.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISREG(st.st_mode))
                read.readError = S_ISDIR(st.st_mode) ? EISDIR : ESPIPE;
        }
        return read;
    }
};

WholeReads::WholeReads(Placer place, Releaser release, Calls calls, std::size_t mostOpen)
    : m_place(std::move(place)), m_release(std::move(release))
{
    if (calls == Calls::Plain)
        return;
    const auto batch = static_cast<unsigned>(std::clamp<std::size_t>(mostOpen, 1, kMostPerCall));
    auto ring = std::make_unique<Ring>(batch);
    if (io_uring_queue_init(3 * batch, &ring->ring, 0) != 0)
        return;
    if (io_uring_register_files_sparse(&ring->ring, batch) != 0)
    {
        io_uring_queue_exit(&ring->ring);
        return;
    }
    m_ring = std::move(ring);
}

WholeReads::~WholeReads() = default;

void WholeReads::ReadPlain(std::size_t k, const Use& use)
{
    use(PlainRead(k));
    m_release();
}

WholeReads::Read WholeReads::PlainRead(std::size_t k)
{
    const Place place = m_place(k);
    Read read{k};
    if (place.error != 0)
    {
        read.openError = place.error;
        return read;
    }
    OpenFile file = OpenFileAt(place.folder, place.name, place.size);
    file.bytesRead = place.bytesRead;
    if (!file.fd.valid())
    {
        read.openError = errno;
        return read;
    }
    m_buffer.resize(kMostBytes + 1);
    const long n = ReadFully(file, m_buffer.data(), Asked(place), 0);
    if (n < 0)
    {
        read.readError = errno;
        return read;
    }
    read.bytes = m_buffer.data();
    read.length = static_cast<std::size_t>(n);
    read.asMeasured = read.length == place.size;
    return read;
}

void WholeReads::ForEach(const std::vector<std::size_t>& members, const std::function<bool()>& stopped,
                         const Use& use)
{
    unsigned count = 0;
    std::size_t used = 0;
    std::vector<std::size_t> unopened;  // for want of a descriptor
    const auto flush = [&] {
        if (m_ring->Run(count))
        {
            unopened.clear();
            for (unsigned s = 0; s < count; ++s)
            {
                const Read read = m_ring->Answer(s);
                if (OutOfHandles(read.openError))
                    unopened.push_back(read.k);
                else
                    use(read);
            }
            m_release();
            // Read plainly, which waits for a descriptor, once the batch has let go of its folders.
            for (std::size_t k : unopened)
                ReadPlain(k, use);
        }
        else
        {
            // Requests of the batch may still be in flight, reading into the ring's
            // buffer: it is left to them. This batch and the rest are read plainly.
            Ring* const broken = m_ring.release();
            m_release();
            for (unsigned s = 0; s < count; ++s)
                ReadPlain(broken->slots[s].k, use);
        }
        count = 0;
        used = 0;
    };
    for (std::size_t k : members)
    {
        if (count == 0 && stopped())
            return;
        if (!m_ring)
        {
            ReadPlain(k, use);
            continue;
        }
        Place place = m_place(k);
        // No descriptor left for the file's folder, or the placer holds all it may.
        const auto shortage = [&] { return OutOfHandles(place.error); };
        // A full batch is read first; so is one that holds the folders this file's
        // folder would need, as reading it lets go of them.
        if (count == m_ring->slots.size() || used + Asked(place) > kArena || (count > 0 && shortage()))
        {
            flush();
            if (!m_ring)
            {
                ReadPlain(k, use);
                continue;
            }
            place = m_place(k);  // the flush let go of this file's folder too
        }
        // A file whose folder cannot be opened is answered at once; one that still finds
        // no descriptor is read plainly, which waits for one.
        if (shortage())
        {
            ReadPlain(k, use);
            continue;
        }
        if (place.error != 0)
        {
            Read read{k};
            read.openError = place.error;
            use(read);
            continue;
        }
        Ring::Slot& slot = m_ring->slots[count++];
        slot.k = k;
        slot.folder = place.folder;
        slot.name.assign(place.name);
        slot.offset = used;
        slot.asked = Asked(place);
        slot.size = place.size;
        slot.bytesRead = place.bytesRead;
        used += slot.asked;
    }
    if (count > 0)
        flush();
}

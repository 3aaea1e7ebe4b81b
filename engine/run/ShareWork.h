// SPDX-License-Identifier: MIT
// Items of work shared by the calling thread and one helper thread: each takes the next
// item in turn until none is left or the run stops. Reading many files is bound by
// latency as much as by the disk, so a second reader roughly halves the waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

// Calls work(lane, k) for every k below `count` (lane 0 on the calling thread, lane 1 on
// the helper), each k once, until stopped() is true. Only the calling thread may report
// or log: while it waits for the helper to finish, it calls waiting() every 20 ms so
// that progress and cancelling stay live.
template <class Work, class Stopped, class Waiting>
void ShareWork(std::size_t count, Work work, Stopped stopped, Waiting waiting)
{
    std::atomic<std::size_t> next{0};
    auto takeItems = [&](int lane) {
        for (std::size_t k; !stopped() && (k = next++) < count;)
            work(lane, k);
    };
    if (count < 2 || std::thread::hardware_concurrency() < 2)
    {
        takeItems(0);
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool helperDone = false;
    std::thread helper([&] {
        takeItems(1);
        const std::lock_guard<std::mutex> lock(mutex);
        helperDone = true;
        finished.notify_one();
    });
    takeItems(0);
    // Woken as soon as the helper is done: a step that ends with it waits no longer.
    for (std::unique_lock<std::mutex> lock(mutex); !helperDone;)
    {
        lock.unlock();
        waiting();
        lock.lock();
        finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return helperDone; });
    }
    helper.join();
}

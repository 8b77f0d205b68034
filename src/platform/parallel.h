// Work split over the machine's cores, and work taken off the caller's thread.
#pragma once

#include <functional>
#include <thread>
#include <type_traits>
#include <utility>

namespace veltra {

// job(i) for every i in [0, count), each index once, on up to `threads` threads (the cores by
// default; the calling thread is one of them). It returns when every job has ended; the first
// exception a job raised is rethrown then, and the indices not yet started are skipped once one
// has failed.
void parallelFor(int count, const std::function<void(int)>& job, int threads = 0);

// Destroys the object on a thread of its own: a structure of hundreds of thousands of small
// allocations takes tens of milliseconds to free, which an answer need not wait for.
template <typename T>
void destroyLater(T&& object) {
    static_assert(!std::is_lvalue_reference_v<T>, "the object is given away");
    std::thread([gone = std::forward<T>(object)] {}).detach();
}

}  // namespace veltra

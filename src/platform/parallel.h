// Work split over the machine's cores: job(i) for every i in [0, count), each index once, on up
// to `threads` threads (the cores by default; the calling thread is one of them). It returns when
// every job has ended; the first exception a job raised is rethrown then, and the indices not yet
// started are skipped once one has failed.
#pragma once

#include <functional>

namespace veltra {

void parallelFor(int count, const std::function<void(int)>& job, int threads = 0);

}  // namespace veltra

// jemalloc's settings, for the programs linked with it (the server and the benchmarks of its
// runs). A thread of its own gives aged freed pages back while the server is idle; freed pages
// go back after a second rather than ten, so that the peaks of runs one after another do not add
// up, and muzzy pages are not kept at all: the next run's allocations reuse the dirty ones.
// Buffers of a megabyte or more (a download's batches, a call's answer) come from jemalloc's
// arena that keeps no freed pages: kept for a second, the download of a run of 50,000 statements
// took the server from 0.5 to 1.8 GB.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0,oversize_threshold:1048576";
}

// jemalloc's settings, for the programs linked with it (the server and the benchmarks of its
// runs). A thread of its own gives aged freed pages back while the server is idle; freed pages
// go back after a second rather than ten, so that the peaks of runs one after another do not add
// up, and muzzy pages are not kept at all: the next run's allocations reuse the dirty ones.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}

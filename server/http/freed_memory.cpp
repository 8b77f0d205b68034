#include "server/http/freed_memory.h"

#include <dlfcn.h>
#include <malloc.h>
#include <atomic>
#include <cstddef>
#include <thread>

namespace veltra::server {

namespace {

// jemalloc, when the program is linked with it: its arenas' unused pages; glibc's heap otherwise.
void giveBack() {
    using MallCtl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    static const auto mallctl = reinterpret_cast<MallCtl>(::dlsym(RTLD_DEFAULT, "mallctl"));
    if (mallctl) {
        // 4096 is MALLCTL_ARENAS_ALL
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
    ::malloc_trim(0);
}

}  // namespace

void giveBackFreedMemory() {
    static std::atomic<bool> running{false}, again{false};
    again = true;
    if (running.exchange(true)) return;
    std::thread([] {
        while (again.exchange(false)) giveBack();
        running = false;
    }).detach();
}

}  // namespace veltra::server

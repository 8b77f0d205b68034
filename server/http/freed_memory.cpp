#include "server/http/freed_memory.h"

#include <malloc.h>
#include <atomic>
#include <thread>

namespace veltra::server {

void giveBackFreedMemory() {
    static std::atomic<bool> running{false}, again{false};
    again = true;
    if (running.exchange(true)) return;
    std::thread([] {
        while (again.exchange(false)) ::malloc_trim(0);
        running = false;
    }).detach();
}

}  // namespace veltra::server

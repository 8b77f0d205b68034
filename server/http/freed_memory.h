// Gives the heap's freed memory back to the system: after a large answer or run the heap would
// keep tens of megabytes for the next call, and the next big one comes on another thread.
// Runs on a thread of its own (tens of milliseconds the answer need not wait for); calls
// meanwhile make it go round once more.
// Thread-safe.
#pragma once

namespace veltra::server {

void giveBackFreedMemory();

}  // namespace veltra::server

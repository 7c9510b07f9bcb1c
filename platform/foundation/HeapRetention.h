#pragma once
// Keeping freed heap memory for reuse.
//
// By default the C library hands blocks of more than 128 KB to the system as soon as they are
// freed, and trims the heap's free top beyond 128 KB. Memory fresh from the system costs a page
// fault at each first touch of a page, and on virtual machines a fault costs tens of
// microseconds: a screen that fills a few lists of 10,000 items touches a thousand fresh pages,
// more time than all its other work. retainFreedHeapMemory() has blocks of up to 32 MB come
// from the heap and freed memory stay there (up to 128 MB at the top) to be used again;
// whenever the system reports memory pressure the heap gives back what it does not use.
// Threads: call from the main thread before other threads allocate (the host does it at start).
namespace platform {

void retainFreedHeapMemory();

}  // namespace platform

#pragma once
// Reading a large project builds hundreds of megabytes of small objects. Every fresh 4 KiB page
// costs a page fault, and on a virtual machine a fault costs tens of microseconds: most of the
// time of such a read. Where the system hands out transparent huge pages on request (the
// "madvise" mode), the room the C library's heap grows into can be advised for them, so that one
// 2 MiB page stands for 512 small ones.
// Only this process's own memory is advised; nothing is passed on to programs started from it.

#include <cstddef>

// While it lives, the heap has room of about ABytes at its top, advised for huge pages and kept
// (not handed back to the system) until the allocations that follow use it. The room is never
// touched here, so it costs no memory until used; what is left when the last reserve ends is
// handed back to the system as the allocator does with any free memory at its top. Creating one
// takes a few system calls. Any thread may create one; it pays off on the GUI thread, whose heap
// grows by moving the program break.
class THeapReserve {
public:
    explicit THeapReserve(size_t ABytes);
    ~THeapReserve();
    THeapReserve(const THeapReserve &) = delete;
    THeapReserve &operator=(const THeapReserve &) = delete;

private:
    bool FActive = false;
};

// The reserve of the whole run, made first thing in main before any thread starts: room of up to
// 1 GiB (a quarter of the memory at most) advised for huge pages, from which every thread then
// allocates, so that calculations on workers and large editing steps fault once per 2 MiB too.
// Memory freed in it stays with the process for the next use until ReleaseFreeHeap hands it back.
void ReserveProcessHeap();

// Hands every free page of the heap back to the system: for a moment when much was freed at once,
// such as a large project closed. The heap below the room at its top is no longer advised for huge
// pages until the next reserve, so that the system does not fill the handed-back holes with huge
// pages again while the program idles; the next reserve advises it again and makes the ranges that
// still hold objects in use huge pages at once. Takes a few milliseconds; does nothing while a
// reserve other than the run's is alive (a read in progress keeps its room). Any thread may call it.
void ReleaseFreeHeap();
// ReleaseFreeHeap once the events at hand are done, however many ask meanwhile: for the memory a
// finished calculation or save has just freed. GUI thread.
void ReleaseFreeHeapSoon();

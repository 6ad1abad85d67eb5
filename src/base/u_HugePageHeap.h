#pragma once
// Opening a large project or calculating a large building touches hundreds of megabytes of fresh
// memory, a page fault per 4 KiB; on a virtual machine each fault costs tens of microseconds,
// most of the time of such a step. Where the system hands out transparent huge pages on request
// (the "madvise" mode), the C library's allocator asks for them when told so at start-up, through
// the environment; one 2 MiB page then stands for 512 small ones.

// Starts the program once more with the allocator told to use huge pages. Returns when that is
// not needed (already told, or the system gives huge pages always or never) or not possible.
// Call it first thing in main, before any thread or file exists.
void RestartWithHugePageHeap(char **argv);

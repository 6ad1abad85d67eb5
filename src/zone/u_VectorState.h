#pragma once
// The vector unit's state at the start of a calculation. Code that used 256-bit registers and
// left their upper halves set (a library or the application's start-up) makes every later SSE
// instruction on that thread pay a transition, in the engine and in the C library's memmove
// alike; a thread started afterwards inherits the state. Long calculations clear it first.

// Clears the upper halves of the AVX registers on the calling thread; nothing on a CPU without
// AVX. Any thread.
void ClearUpperVectorState();

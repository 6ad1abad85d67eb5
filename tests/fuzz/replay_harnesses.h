#pragma once
// The harnesses linked into the replay program, each under its reader's name.
#include <cstddef>
#include <cstdint>

struct TReplayHarness {
    const char *Reader;
    int (*Initialize)(int *AArgc, char ***AArgv);
    int (*TestOneInput)(const uint8_t *AData, size_t ASize);
};

// Ends with a row whose reader is nullptr.
extern const TReplayHarness ReplayHarnesses[];

#pragma once
// What the heap tests read of the process and how they stand for a read: whether huge pages are
// given on request, the page faults so far, the memory held and its peak, and objects of a plan's
// size. Linux with glibc only.
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace heapprobe {

inline bool HugePagesOnRequest()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    return std::getline(mode, text) && text.find("[madvise]") != std::string::npos;
}

inline long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A "Name: value kB" line of /proc/self/status, in bytes; -1 when it is not there.
inline long long StatusBytes(const char *AName)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(AName) + ':';
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// The memory the process holds now, and the most it has held since ResetPeakResident (false when
// the system does not let the peak be reset: a test of a peak skips then).
inline long long ResidentBytes()
{
    return StatusBytes("VmRSS");
}
inline long long PeakResidentBytes()
{
    return StatusBytes("VmHWM");
}
inline bool ResetPeakResident()
{
    std::ofstream refs("/proc/self/clear_refs");
    return static_cast<bool>(refs << "5" << std::flush);
}

// Objects of a plan's size, each written, as a reader fills them.
inline std::vector<void *> AllocateObjects(size_t ATotal)
{
    constexpr size_t Size = 200;
    std::vector<void *> objects;
    objects.reserve(ATotal / Size);
    for (size_t i = 0; i < ATotal / Size; ++i) {
        objects.push_back(std::malloc(Size));
        std::memset(objects.back(), 1, Size);
    }
    return objects;
}

} // namespace heapprobe

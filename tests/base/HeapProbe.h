#pragma once
// What the heap tests read of the process and how they stand for a read: whether huge pages are
// given on request, the page faults so far, and objects of a plan's size. Linux with glibc only.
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

/*
 * Restarts the process in place with a glibc tunable added to its environment, and falls through
 * to the caller whenever that is unnecessary or fails.
 */
#include "base/u_HugePageHeap.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

void RestartWithHugePageHeap(char **argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    if (argv == nullptr || argv[0] == nullptr)
        return;
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    // This also ends the restart loop: the new process finds the name set below and returns here.
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr)
        return;
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    // The kernel puts brackets around the active mode.
    if (!std::getline(mode, text) || text.find("[madvise]") == std::string::npos)
        return;
    std::string value = tunables != nullptr && *tunables != 0 ? std::string(tunables) + ":" : std::string();
    value += "glibc.malloc.hugetlb=1";
    // Copied before setenv, which may invalidate the pointer getenv gave.
    const std::string old = tunables != nullptr ? std::string(tunables) : std::string();
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: run on as started.
    if (tunables != nullptr)
        setenv("GLIBC_TUNABLES", old.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

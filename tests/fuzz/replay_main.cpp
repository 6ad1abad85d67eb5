// A main for the fuzz harnesses without libFuzzer: runs the harness named by -harness=<reader> once
// over each file named on the command line, as libFuzzer does when it is given files instead of
// folders. The test build links every harness into one program with it, so that the seeds and the
// inputs that once found a fault run under the test build's sanitizers without a compiler of their
// own. Other options starting with '-' are libFuzzer's; of them only -timeout=<seconds> (per input)
// is honoured, the others are ignored.
#include "replay_harnesses.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *current_input = "";

void OnTimeout(int)
{
    static const char text[] = "ERROR: libFuzzer: timeout: the input ran too long\n";
    (void)!write(2, text, sizeof text - 1);
    (void)!write(2, current_input, std::strlen(current_input));
    (void)!write(2, "\n", 1);
    _exit(70);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned timeout = 0;
    const TReplayHarness *harness = nullptr;
    std::vector<const char *> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) {
            timeout = unsigned(std::strtoul(argv[i] + 9, nullptr, 10));
        } else if (std::strncmp(argv[i], "-harness=", 9) == 0) {
            harness = ReplayHarnesses;
            while (harness->Reader != nullptr && std::strcmp(harness->Reader, argv[i] + 9) != 0)
                ++harness;
            if (harness->Reader == nullptr) {
                std::fprintf(stderr, "no harness for the reader %s\n", argv[i] + 9);
                return 1;
            }
        } else if (argv[i][0] != '-')
            inputs.push_back(argv[i]);
    }
    if (harness == nullptr) {
        std::fprintf(stderr, "usage: %s -harness=<reader> [-timeout=<seconds>] <file>...\n", argv[0]);
        return 1;
    }
    harness->Initialize(&argc, &argv);
    std::signal(SIGALRM, OnTimeout);
    for (const char *name : inputs) {
        std::ifstream file(name, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", name);
            return 1;
        }
        // Its own heap block of exactly the input's size, so that a read past the end is reported.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::unique_ptr<uint8_t[]> data(new uint8_t[text.size()]);
        std::memcpy(data.get(), text.data(), text.size());
        std::fprintf(stderr, "Running: %s\n", name);
        current_input = name;
        alarm(timeout);
        harness->TestOneInput(data.get(), text.size());
        alarm(0);
    }
    std::fprintf(stderr, "Executed %zu inputs\n", inputs.size());
    return 0;
}

// A main for a fuzz harness without libFuzzer: runs the harness once over each file named on the
// command line, as libFuzzer does when it is given files instead of folders. The test build links
// every harness with it, so that the seeds and the inputs that once found a fault run under the
// test build's sanitizers without a compiler of their own. Options starting with '-' are
// libFuzzer's; of them only -timeout=<seconds> (per input) is honoured, the others are ignored.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *AArgc, char ***AArgv);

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
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    unsigned timeout = 0;
    std::vector<const char *> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0)
            timeout = unsigned(std::strtoul(argv[i] + 9, nullptr, 10));
        else if (argv[i][0] != '-')
            inputs.push_back(argv[i]);
    }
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
        LLVMFuzzerTestOneInput(data.get(), text.size());
        alarm(0);
    }
    std::fprintf(stderr, "Executed %zu inputs\n", inputs.size());
    return 0;
}

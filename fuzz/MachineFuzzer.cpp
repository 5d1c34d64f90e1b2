// Runs the VOK machine on an image made from the fuzzer's input: with the first byte
// even, an image whose method records and calls are crafted from the rest (so that the
// machine runs and calls); odd, the rest as it stands. Any outcome is fine; a crash, a
// sanitizer report or a run past its budget is a finding.
#include "CraftedImage.h"
#include "DirectRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::vector<std::uint8_t> image;
    if (data[0] % 2 == 0) image = sim_test::CraftedImage(rest).bytes;
    else image.assign(rest.begin(), rest.end());
    DirectRunOptions options;
    options.budget = 50'000;
    options.terminalInput = "ab\r";
    const DirectRunResult r = RunImageDirect(image, options);
    if (r.instructions > options.budget) std::abort();
    return 0;
}

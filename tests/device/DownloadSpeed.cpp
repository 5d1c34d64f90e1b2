// Download speed against the line's own limit: a 16 KB image to the simulated module at
// 28 800 baud. The line's limit counts every byte the protocol moves (blocks with their
// escapes, their echoes and the acknowledgements) at 2 880 bytes a second.
#include "SimPort.h"
#include "SimulatedModule.h"
#include "TDebugPort.h"
#include "TSXComm.h"
#include "tOptions.h"

#include <chrono>
#include <cstdio>

int main()
{
    SimulatedModuleOptions options;
    options.baud = 28800;
    auto line = MakeSimulatedModule(options);
    TDebugPort port([&](const std::string& name) { return std::make_unique<SimPort>(name, line); });
    port.SelectPort("paced");
    Options.DebugPort = "paced";
    TSXComm comm(port);
    comm.OpenConnection();
    std::vector<std::uint8_t> image(16384);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    std::size_t wire = 1 + 1 + 1;   // 0x0C, its echo, 0x8C
    for (std::size_t b = 0; b < image.size() / 16; ++b) {
        std::size_t block = 19;
        for (std::size_t k = 0; k < 16; ++k) block += (image[b * 16 + k] == 0x7D || image[b * 16 + k] == 0x7E);
        wire += 2 * block + 1;
    }
    const auto start = std::chrono::steady_clock::now();
    comm.DownloadVokFile(image, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double limit = static_cast<double>(wire) / 2880.0;
    std::printf("16 KB download: %.2f s; line limit %.2f s (%zu bytes); ratio %.3f\n", seconds, limit, wire,
                seconds / limit);
    return 0;
}

// The one way a linked program reaches the module: find the module (the configured port
// or the search), check that the program fits it, download the image with progress and
// cancel (through the connection's host), and reset it into running or debugging. The
// IDE's build worker, its test mode, brelk run and the tests all go through here.
//
// Runs on the calling thread and blocks it for the whole sequence: the search takes at
// least 0.4 s a port, the download goes at the line's pace. The connection is left open
// on success and on failure; its owner closes it. Errors are thrown as EError.
#pragma once

#include <functional>
#include <span>
#include <cstdint>

class TSXComm;
struct TPortChoice;

// The stages a progress window names, in their order.
enum class TDownloadStage { Connecting, Downloading, Resetting };

struct TDownloadPlan {
    bool debug = false;          // reset into debug mode (the module waits for the debugger)
    bool skipDownload = false;   // the module keeps the image it holds
    int stackAndHeapRoom = 0;    // the linker's StackAndHeapRoom, for the fit check
    std::function<void(TDownloadStage)> stage;   // may be empty
};

// image[0] is overwritten with the run or debug mark.
void DownloadProgram(TSXComm& comm, const TPortChoice& choice, std::span<std::uint8_t> image,
                     const TDownloadPlan& plan);

#include "DownloadSequence.h"

#include "ProgramFit.h"
#include "TSXComm.h"

void DownloadProgram(TSXComm& comm, const TPortChoice& choice, std::span<std::uint8_t> image,
                     const TDownloadPlan& plan)
{
    const auto stage = [&](TDownloadStage s) {
        if (plan.stage)
            plan.stage(s);
    };
    stage(TDownloadStage::Connecting);
    comm.OpenConnection(choice);
    if (!plan.skipDownload) {
        CheckProgramFits(comm, plan.stackAndHeapRoom);
        stage(TDownloadStage::Downloading);
        comm.DownloadVokFile(image, plan.debug);
    }
    stage(TDownloadStage::Resetting);
    // Into debug mode the module waits for the debugger; otherwise it starts the program.
    comm.Reset(!plan.debug);
}

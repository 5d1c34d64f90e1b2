#include "DeviceHost.h"

#include "EError.h"
#include "TDebugPort.h"
#include "TSXComm.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previous;

void OnInterrupt(int)
{
    interrupted = 1;
}

} // namespace

InterruptGuard::InterruptGuard()
{
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &previous, nullptr);
}

bool InterruptGuard::Interrupted()
{
    return interrupted != 0;
}

void BrelkHost::CheckCancel()
{
    if (InterruptGuard::Interrupted())
        throw EError(IDE, 45);
}

void BrelkHost::AskForReset()
{
    std::fprintf(stderr, "%s (Ctrl+C to stop)\n", kPressResetText);
    std::fflush(stderr);
}

void BrelkHost::SetProgressMax(int max)
{
    progressMax = max;
    DrawProgress(0);
}

void BrelkHost::SetProgressPosition(int position)
{
    DrawProgress(position);
}

void BrelkHost::DrawProgress(int position)
{
    if (!progress || progressMax <= 0)
        return;
    constexpr int kWidth = 40;
    const int filled = position * kWidth / progressMax;
    std::fprintf(stderr, "\rDownloading [%-*s] %3d%%", kWidth, std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 position * 100 / progressMax);
    std::fflush(stderr);
}

void BrelkHost::EndProgress()
{
    if (!progress || progressMax <= 0)
        return;
    DrawProgress(progressMax);
    std::fputc('\n', stderr);
}

void BrelkHost::AppendText(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void BrelkHost::TestModeEnd(const TUncaughtException* e)
{
    ended = true;
    if (e)
        exception = *e;
}

void ReceiveOnce(TDebugPort& port, TSXComm& comm, const CVOKLinker& linker)
{
    if (!port.WaitReadable(std::chrono::milliseconds(20))) {
        if (port.Gone() && !comm.HasReceivedBytes())
            throw EError(IDE, 8, SystemErrorText(port.GoneError()));   // the module's end of the line has gone
        comm.CheckStalledMessage();
    }
    PollReceivedData(port, &comm, &linker, comm.Options());
}

void PrintUncaughtException(const TUncaughtException& e)
{
    std::fprintf(stderr, "Exception: %s\n", e.className.empty() ? "(unknown)" : e.className.c_str());
    if (!e.sourceFile.empty())
        std::fprintf(stderr, "  at %s:%d\n", e.sourceFile.c_str(), e.line);
}

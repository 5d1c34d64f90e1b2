#include "DeviceHost.h"

#include "EError.h"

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

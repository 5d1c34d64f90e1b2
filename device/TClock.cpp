#include "TClock.h"

#include <thread>

namespace {

class TSystemClock : public TClock {
public:
    time_point Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

TClock& SystemClock()
{
    static TSystemClock clock;
    return clock;
}

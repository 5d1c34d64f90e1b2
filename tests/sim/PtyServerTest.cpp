// The simulated module on a pseudo-terminal, from a program's side of it: the reset on
// each open and the mode the program finds.
#include "Firmware.h"
#include "ModuleWire.h"
#include "PtyServer.h"
#include "SimulatedModule.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

using namespace sim_test;
using namespace std::chrono_literals;

namespace {

class PtyProgram {
public:
    explicit PtyProgram(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~PtyProgram() { ::close(fd); }
    // The bytes that come within the time.
    Bytes Read(std::size_t count, std::chrono::milliseconds within = 2000ms)
    {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + within;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            std::uint8_t b;
            if (::read(fd, &b, 1) != 1) break;
            got.push_back(b);
        }
        return got;
    }
    termios Mode() const
    {
        termios t{};
        ::tcgetattr(fd, &t);
        return t;
    }
    int fd;
};

class Pty : public ::testing::Test {
protected:
    Pty() : server(MakeSimulatedModule()) { thread = std::thread([this] { server.Serve(); }); }
    ~Pty() override
    {
        server.Stop();
        thread.join();
    }
    PtyServer server;
    std::thread thread;
};

} // namespace

// A program that left the pty in a terminal's cooked mode would have the next one's
// bytes edited and echoed back into the module; one that chose a mode of its own keeps it.
TEST_F(Pty, ANewProgramFindsItRawUnlessTheLastOneChoseAModeOfItsOwn)
{
    struct Case {
        const char* name;
        tcflag_t localFlags, inputFlags;
        bool rawAfter;
    };
    const Case cases[] = {
        {"cooked", ICANON | ECHO | ISIG, ICRNL, true},
        {"non-canonical with CR to NL", 0, ICRNL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            PtyProgram last(server.Path());
            ASSERT_GE(last.fd, 0);
            termios t = last.Mode();
            cfmakeraw(&t);
            t.c_lflag |= c.localFlags;
            t.c_iflag |= c.inputFlags;
            ASSERT_EQ(::tcsetattr(last.fd, TCSANOW, &t), 0);
        }
        std::this_thread::sleep_for(50ms);   // the close seen
        PtyProgram next(server.Path());
        ASSERT_GE(next.fd, 0);
        EXPECT_EQ(next.Read(2), (Bytes{kComStartLoad, kComEndLoad | Firmware::kRevision})) << "the module started";
        const termios mode = next.Mode();
        EXPECT_EQ((mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_iflag & ICRNL) == 0, c.rawAfter);
        if (c.rawAfter) {
            const std::uint8_t noise[] = {0x0D, 0x45};
            ASSERT_EQ(::write(next.fd, noise, sizeof noise), 2);
            EXPECT_EQ(next.Read(2), (Bytes{0x0D, 0x45})) << "the echo as sent";
        }
    }
}

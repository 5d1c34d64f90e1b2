// The simulated module on a pseudo-terminal, from a program's side of it: the reset on
// each open and the mode the program finds.
#include "Firmware.h"
#include "ModuleWire.h"
#include "PtyServer.h"
#include "SimulatedModule.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

using namespace sim_test;
using namespace std::chrono_literals;

namespace {

const Bytes kStartUp{kComStartLoad, kComEndLoad | Firmware::kRevision};

class PtyProgram {
public:
    explicit PtyProgram(const std::string& path)
    {
        // Without root, an exclusive pty opens again once the server has seen its close.
        const auto end = std::chrono::steady_clock::now() + 1s;
        while ((fd = ::open(path.c_str(), O_RDWR | O_NOCTTY)) < 0 && errno == EBUSY &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
    }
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
        EXPECT_EQ(next.Read(2), kStartUp) << "the module started";
        const termios mode = next.Mode();
        EXPECT_EQ((mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_iflag & ICRNL) == 0, c.rawAfter);
        if (c.rawAfter) {
            const std::uint8_t noise[] = {0x0D, 0x45};
            ASSERT_EQ(::write(next.fd, noise, sizeof noise), 2);
            EXPECT_EQ(next.Read(2), (Bytes{0x0D, 0x45})) << "the echo as sent";
        }
    }
}

// A program that closes the pty and opens it again at once (as a port search does) gets
// its reset too.
TEST_F(Pty, AProgramThatComesBackAtOnceFindsTheModuleJustStarted)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            PtyProgram first(server.Path());
            ASSERT_GE(first.fd, 0);
            EXPECT_EQ(first.Read(2), kStartUp);
        }
        PtyProgram again(server.Path());
        ASSERT_GE(again.fd, 0);
        EXPECT_EQ(again.Read(2), kStartUp);
    }
}

// What a program left unread, and its claim to exclusive use, end with its close.
TEST_F(Pty, AProgramLeavesNothingBehind)
{
    {
        PtyProgram first(server.Path());
        ASSERT_GE(first.fd, 0);
        EXPECT_EQ(first.Read(2), kStartUp);
        const std::uint8_t noise = 0x45;
        ASSERT_EQ(::write(first.fd, &noise, 1), 1);   // its echo left unread
        ASSERT_EQ(::ioctl(first.fd, TIOCEXCL), 0);
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(100ms);   // the close seen
    PtyProgram next(server.Path());
    ASSERT_GE(next.fd, 0);
    int exclusive = 1;
    ASSERT_EQ(::ioctl(next.fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(next.Read(2), kStartUp);
}

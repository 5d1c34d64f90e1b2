// The RFC 2217 server, from a client's socket: negotiation, modem lines, data with 255.
#include "ModuleWire.h"
#include "Rfc2217Server.h"
#include "SimTestSupport.h"
#include "SimulatedModule.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace sim_test;
using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253;

class Client {
public:
    explicit Client(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd); }
    void Send(const Bytes& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    void ComPort(std::uint8_t command, std::uint8_t value)
    {
        Bytes b{IAC, SB, 44, command, value};
        if (value == IAC) b.push_back(IAC);
        b.push_back(IAC);
        b.push_back(SE);
        Send(b);
    }
    // Everything that arrives until quiet for the given time.
    Bytes Collect(std::chrono::milliseconds quiet = 300ms)
    {
        Bytes got;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return got;
            std::uint8_t buffer[1024];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return got;
            got.insert(got.end(), buffer, buffer + n);
        }
    }
    int fd;
    bool connected = false;
};

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class Rfc2217 : public ::testing::Test {
protected:
    Rfc2217() : module(MakeSimulatedModule()), server(module, "127.0.0.1", 0) {}
    ~Rfc2217() override
    {
        server.Stop();
        if (thread.joinable()) thread.join();
    }
    // Serving takes every byte the module sends: a test that talks to the module on its
    // own line does so before.
    void Serve()
    {
        thread = std::thread([this] { server.Serve(); });
    }
    std::shared_ptr<SimLine> module;
    Rfc2217Server server;
    std::thread thread;
};

} // namespace

TEST_F(Rfc2217, NegotiatesComPortAndReportsDsrFromRts)
{
    Serve();
    Client c(server.Port());
    ASSERT_TRUE(c.connected);
    c.Send({IAC, WILL, 44, IAC, DO, 0, IAC, WILL, 0});
    const Bytes answer = c.Collect();
    EXPECT_TRUE(Contains(answer, {IAC, DO, 44}));
    EXPECT_TRUE(Contains(answer, {IAC, WILL, 0}));
    EXPECT_TRUE(Contains(answer, {IAC, DO, 0}));
    c.ComPort(5, 11);   // RTS on
    const Bytes on = c.Collect();
    EXPECT_TRUE(Contains(on, {IAC, SB, 44, 105, 11, IAC, SE}));
    EXPECT_TRUE(Contains(on, {IAC, SB, 44, 107, 0x32, IAC, SE})) << "CTS, DSR, delta DSR";
    c.ComPort(5, 12);
    EXPECT_TRUE(Contains(c.Collect(), {IAC, SB, 44, 107, 0x12, IAC, SE}));
    c.ComPort(11, 0xFF);   // the mask asks for the state now
    EXPECT_TRUE(Contains(c.Collect(), {IAC, SB, 44, 107, 0x10, IAC, SE}));
}

TEST_F(Rfc2217, DtrPulseResetsTheModuleAndDataTravelsWith255Doubled)
{
    // A program in the EEPROM first, through the module's own line.
    {
        ModuleWire wire(module);
        wire.ResetForDebugging();
        wire.Download(LinkImage("Hello", kProjectsDir + "/Hello"), true);
    }
    Serve();
    Client c(server.Port());
    ASSERT_TRUE(c.connected);
    c.ComPort(5, 8);
    c.ComPort(5, 9);
    Bytes got;
    int rounds = 0;
    // kComStartLoad, then the debug request at once (the module listens 150 ms for it).
    while (!Contains(got, {0x0F})) {
        const Bytes more = c.Collect(20ms);
        got.insert(got.end(), more.begin(), more.end());
        if (got.size() > 100 || ++rounds > 200) break;
    }
    ASSERT_TRUE(Contains(got, {0x0F}));
    c.Send({0x0E});
    got = c.Collect(400ms);
    EXPECT_TRUE(Contains(got, {0x0E, 0x51}));
    // Object's class record starts with 0xFFFF: the memory answer carries it doubled.
    const Bytes image = LinkImage("Hello", kProjectsDir + "/Hello");
    const int objectClass = image[6] << 8 | image[7];
    c.Send({0x09, static_cast<std::uint8_t>(objectClass >> 8), static_cast<std::uint8_t>(objectClass), 0, 2});
    got = c.Collect();
    EXPECT_TRUE(Contains(got, {0x89})) << "answer";
    EXPECT_TRUE(Contains(got, {IAC, IAC, IAC, IAC}));
}

TEST_F(Rfc2217, OneClientAtATimeAndANewOneAfterTheFirstLeaves)
{
    Serve();
    auto first = std::make_unique<Client>(server.Port());
    ASSERT_TRUE(first->connected);
    first->Send({IAC, WILL, 44});
    EXPECT_TRUE(Contains(first->Collect(), {IAC, DO, 44}));
    sockaddr_in holder{};
    socklen_t length = sizeof holder;
    ASSERT_EQ(::getsockname(first->fd, reinterpret_cast<sockaddr*>(&holder), &length), 0);
    const std::string said = "The simulated module is in use by 127.0.0.1:" + std::to_string(ntohs(holder.sin_port)) + ".\r\n";
    Client second(server.Port());
    second.Send({IAC, WILL, 44, 0x45});   // unread by the server: the line must still arrive
    EXPECT_EQ(second.Collect(500ms), Bytes(said.begin(), said.end()));
    first.reset();
    std::this_thread::sleep_for(100ms);
    Client third(server.Port());
    ASSERT_TRUE(third.connected);
    third.Send({IAC, WILL, 44});
    EXPECT_TRUE(Contains(third.Collect(), {IAC, DO, 44}));
}

TEST_F(Rfc2217, AClientThatComesBackAtOnceIsServedAgain)
{
    Serve();
    // A port search closes the port and opens it again straight away; the server must
    // see the old connection end before it judges the new one.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        auto client = std::make_unique<Client>(server.Port());
        ASSERT_TRUE(client->connected);
        client->Send({IAC, WILL, 44});
        EXPECT_TRUE(Contains(client->Collect(50ms), {IAC, DO, 44}));
        client->Send({IAC, WILL, 0});
        client.reset();
        Client again(server.Port());
        ASSERT_TRUE(again.connected);
        again.Send({IAC, WILL, 44});
        EXPECT_TRUE(Contains(again.Collect(), {IAC, DO, 44}));
    }
}

TEST_F(Rfc2217, WhatTheModuleSendsWithoutAClientIsLost)
{
    Serve();
    // Echoes of bytes written on the module's own line, while nobody is connected.
    module->Write(Bytes{0x41, 0x42, 0x43});
    for (int i = 0; i < 200 && module->Available() > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(module->Available(), 0u) << "dropped while nobody listens";
    module->Write(Bytes{0x44});
    Client c(server.Port());
    ASSERT_TRUE(c.connected);
    EXPECT_TRUE(c.Collect().empty()) << "nothing from before the client came";
    c.Send({0x45});
    EXPECT_EQ(c.Collect(), Bytes{0x45}) << "the client's own echo";
}

TEST(Rfc2217Address, RefusesAddressesItCannotListenOn)
{
    const Rfc2217Server first(MakeSimulatedModule(), "127.0.0.1", 0);
    const std::string inUse = "127.0.0.1:" + std::to_string(first.Port());
    const EError error = ErrorOf([&] { Rfc2217Server(MakeSimulatedModule(), "127.0.0.1", first.Port()); });
    EXPECT_TRUE(error.Is(IDE, 3)) << error.Text();
    EXPECT_NE(std::string(error.Message()).find(inUse), std::string::npos) << error.Message();
    EXPECT_NE(std::string(error.Message()).find("in use"), std::string::npos) << error.Message();
    EXPECT_ERROR(Rfc2217Server(MakeSimulatedModule(), "not-an-address.invalid", 0), IDE, 3);
    EXPECT_ERROR(Rfc2217Server(MakeSimulatedModule(), "", 0), IDE, 3);
}

TEST(Rfc2217Address, KnowsWhetherItListensOnLoopbackOnly)
{
    EXPECT_TRUE(Rfc2217Server(MakeSimulatedModule(), "127.0.0.1", 0).LoopbackOnly());
    EXPECT_TRUE(Rfc2217Server(MakeSimulatedModule(), "localhost", 0).LoopbackOnly());
    EXPECT_FALSE(Rfc2217Server(MakeSimulatedModule(), "0.0.0.0", 0).LoopbackOnly());
}

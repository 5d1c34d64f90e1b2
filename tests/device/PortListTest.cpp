// Which ports are offered and searched by default: the machine's ports without the
// kernel's console, read from console files under a fake root, then sim; and the limit
// of the known ports, which never drops sim.
#include "PortList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::vector<std::string> Names(const std::vector<TPortListing>& listing)
{
    std::vector<std::string> names;
    for (const TPortListing& port : listing) names.push_back(port.name);
    return names;
}

struct ConsoleCase {
    const char* name;
    std::optional<std::string> active;     // sys/class/tty/console/active, absent when empty
    std::optional<std::string> consoles;   // proc/consoles
    std::vector<std::string> machinePorts;
    std::vector<std::string> offered;
};

TEST(PortList, TheConsoleIsNeverOfferedAndSimComesLast)
{
    const std::vector<std::string> usual = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    const ConsoleCase cases[] = {
        {"a serial console in both files", "ttyS0\n", "ttyS0                -W- (EC  p a)    4:64\n", usual,
         {"/dev/ttyS1", "/dev/ttyUSB0", "sim"}},
        {"only the sysfs file", "ttyS0\n", std::nullopt, usual, {"/dev/ttyS1", "/dev/ttyUSB0", "sim"}},
        {"only the proc table", std::nullopt, "ttyS0                -W- (EC  p a)    4:64\n", usual,
         {"/dev/ttyS1", "/dev/ttyUSB0", "sim"}},
        {"a virtual terminal and a serial console", "tty0 ttyS1\n",
         "tty0                 -WU (EC p  )    4:7\nttyS1                -W- (E  p a)    4:65\n", usual,
         {"/dev/ttyS0", "/dev/ttyUSB0", "sim"}},
        {"the files disagree: both are left out", "ttyS0\n", "ttyUSB0   -W- (E p a) 188:0\n", usual,
         {"/dev/ttyS1", "sim"}},
        {"a console on a USB adapter", "ttyUSB0\n", "ttyUSB0   -W- (E p a) 188:0\n", usual,
         {"/dev/ttyS0", "/dev/ttyS1", "sim"}},
        {"no console files at all", std::nullopt, std::nullopt, usual,
         {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "sim"}},
        {"empty console files", "", "", usual, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "sim"}},
        {"a name is matched whole, not by prefix", "ttyS1\n", std::nullopt,
         {"/dev/ttyS1", "/dev/ttyS10", "/dev/ttyS11"}, {"/dev/ttyS10", "/dev/ttyS11", "sim"}},
        {"no serial ports but the console", "ttyS0\n", std::nullopt, {"/dev/ttyS0"}, {"sim"}},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const std::filesystem::path base = root.path().toStdString();
        if (c.active) WriteFile(base / "sys/class/tty/console/active", *c.active);
        if (c.consoles) WriteFile(base / "proc/consoles", *c.consoles);
        std::vector<TPortListing> machine;
        for (const std::string& name : c.machinePorts) machine.push_back({name, "a port"});
        EXPECT_EQ(Names(PortListing(machine, ConsoleDevices(base.string()))), c.offered);
    }
}

TEST(PortList, AConsoleReachedThroughALinkIsStillTheConsole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path base = dir.path().toStdString();
    WriteFile(base / "dev/ttyS0", "");
    std::filesystem::create_directories(base / "dev/serial/by-id");
    std::filesystem::create_symlink(base / "dev/ttyS0", base / "dev/serial/by-id/pci-console");
    EXPECT_TRUE(IsConsolePort((base / "dev/serial/by-id/pci-console").string(), {"ttyS0"}));
    EXPECT_FALSE(IsConsolePort((base / "dev/serial/by-id/pci-console").string(), {"ttyS1"}));
    EXPECT_FALSE(IsConsolePort("rfc2217://127.0.0.1:4000", {"ttyS0"}));
    EXPECT_FALSE(IsConsolePort(kSimPortName, {"ttyS0"}));
}

TEST(PortList, TheKnownPortsKeepSimWithinTheirLimit)
{
    std::vector<TPortListing> many;
    for (int i = 0; i < 32; ++i) many.push_back({"/dev/ttyS" + std::to_string(i), ""});
    many.push_back({kSimPortName, ""});
    const std::vector<std::string> known = KnownPortNames(many, 20);
    ASSERT_EQ(known.size(), 20u);
    EXPECT_EQ(known.front(), "/dev/ttyS0");
    EXPECT_EQ(known[18], "/dev/ttyS18");
    EXPECT_EQ(known.back(), "sim");

    EXPECT_EQ(KnownPortNames({{"/dev/ttyUSB0", ""}, {kSimPortName, ""}}, 20),
              (std::vector<std::string>{"/dev/ttyUSB0", "sim"}));
    EXPECT_EQ(KnownPortNames({{kSimPortName, ""}}, 20), std::vector<std::string>{"sim"});
}

// The machine this runs on: whatever its console is, it is not offered.
TEST(PortList, ThisMachinesConsoleIsNotListed)
{
    const std::vector<std::string> consoles = ConsoleDevices();
    const std::vector<TPortListing> listing = ListSerialPortDetails();
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back().name, "sim");
    for (const TPortListing& port : listing)
        EXPECT_FALSE(IsConsolePort(port.name, consoles)) << port.name;
}

} // namespace

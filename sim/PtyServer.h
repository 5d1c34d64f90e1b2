// PtyServer: a simulated module on a new pseudo-terminal, so that any serial program
// (screen, picocom, pySerial, brelk) can use it as a serial port by its path, Path().
//
// A pty carries bytes but no modem lines, so DTR cannot reset the module. Instead the
// module resets each time a program opens the pty while no other has it open (as many
// USB boards do when their port is opened): it is held in reset for 50 ms after the
// open, then starts and sends its start-up bytes, so a program that flushes its input
// right after opening (pySerial does) still reads them. A program that closes the pty
// and opens it again at once gets its reset too. The line keeps the simulated line's
// rules: every byte a program writes is echoed, and with pacing each byte takes its
// time. While no program has the pty open the module's bytes are dropped, and what a
// program left unread goes when it closes the pty (a program that opens it within the
// moment the server takes to see that may still read some).
//
// The pty is raw (8 bits, no echo, no line editing, no conversions) when it is made, and
// made raw again when a program opens it in a terminal's cooked mode (as one may have
// left it); a program that set its own mode keeps it. Its baud rate means nothing here.
// Exclusive use (TIOCEXCL) ends when the last program closes the pty, as on a real port,
// though only once the close is seen (a pty keeps the flag while its master lives): a
// program without root that reopens at once may still find it taken for a moment.
//
// Construction throws EError IDE-3 when no pty can be made. The pty goes when the
// server is destroyed; programs that hold it open then read an end.
//
// Threads: Serve runs on the caller's thread, watching the opens and closes (inotify)
// and feeding what a program writes to the module; a second thread it starts sends the
// module's bytes. No wait is longer than a tenth of a second, so after Stop (from any
// thread, also from a signal handler) Serve returns within about that.
#pragma once

#include "SimLine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class PtyServer {
public:
    explicit PtyServer(std::shared_ptr<SimLine> module);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // The pty's device, such as /dev/pts/3.
    const std::string& Path() const { return path; }
    void Serve();
    void Stop() { stopping = true; }

private:
    // Counts the programs that opened and closed the pty; true when one came to a pty
    // that none had open.
    bool TakeOpensAndCloses();
    void Opened();
    void Closed();
    void Pump();
    // Writes all of bytes, or what it can before the program closes the pty.
    void WriteToProgram(const std::uint8_t* bytes, std::size_t length);

    std::shared_ptr<SimLine> module;
    int master = -1;
    int own = -1;       // our own hold on the programs' side: the pty never hangs up
    int watch = -1;     // inotify: the programs' opens and closes
    std::string path;
    int holders = 0;    // programs that have it open, by the count of opens and closes
    std::atomic<bool> stopping{false};
    std::atomic<bool> programOpen{false};
    std::mutex pumping;   // held by the pump while it moves bytes, and across a reset on open
};

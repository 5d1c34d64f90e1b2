// TExecutionProfile: what a run on the simulated module did, in the program's own terms.
// The machine counts per image address how often each instruction ran and how often a
// call entered the code there; the linker's layout and line tables turn that into lines
// and methods of the sources.
//
// A line ran as often as its most executed instruction (a loop that never leaves its line
// ran once per turn; a for statement's header as often as its condition was tested), and
// took the sum of its instructions. A method was entered as often as calls reached its
// first instruction (main once), and took the instructions of its own code, those of the
// methods it called not included. Lines are those of the line tables: every line that has
// code, run or not. Classes compiled without line tables give methods without lines.
//
// The profile is made once from the counts and only read afterwards; it keeps no
// reference to the linker or the counts.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

class CVOKLinker;

struct TLineProfile {
    std::uint64_t runs = 0;           // executions of its most executed instruction
    std::uint64_t instructions = 0;   // all its instructions' executions
};

struct TMethodProfile {
    std::string name;        // "Walker.main()", "Counter.bump(int, int)"
    std::string traceName;   // with the descriptor, no commas (lcov's): "Counter.bump(II)I"
    std::string source;      // the source file's path
    int firstLine = 0;       // the first line with code; 0 without a line table
    std::uint64_t entries = 0;
    std::uint64_t instructions = 0;
};

struct TSourceProfile {
    std::string path;
    std::map<int, TLineProfile> lines;   // by line
    std::vector<int> methods;            // indexes into Methods(), in image order
};

struct THotLine {
    std::string source;
    int line = 0;
    std::uint64_t instructions = 0;
};

class TExecutionProfile {
public:
    // instructions and entries are indexed by image address (shorter spans count as 0
    // beyond their end).
    TExecutionProfile(const CVOKLinker& linker, std::span<const std::uint64_t> instructions,
                      std::span<const std::uint64_t> entries);

    // Every executed instruction, those outside any method's code included.
    std::uint64_t TotalInstructions() const { return total; }
    const std::vector<TMethodProfile>& Methods() const { return methods; }
    // One per source file, in the order the image first names them.
    const std::vector<TSourceProfile>& Sources() const { return sources; }
    const TSourceProfile* Source(const std::string& path) const;

    // The count most expensive methods and lines, most instructions first (ties in image
    // order); none that ran no instruction.
    std::vector<TMethodProfile> HottestMethods(std::size_t count) const;
    std::vector<THotLine> HottestLines(std::size_t count) const;

private:
    std::uint64_t total = 0;
    std::vector<TMethodProfile> methods;
    std::vector<TSourceProfile> sources;
};

// "bump(int, int)": a method's name and its parameters' Java types.
std::string MethodSignature(const std::string& name, const std::string& descriptor);

// A line's run count in at most five characters, for a narrow margin: "0", "99999",
// "123k", "1.5M", "12G".
std::string RunCountText(std::uint64_t runs);

// The profile as an lcov tracefile: per source of paths (in the profile's order) TN, SF,
// FN and FNDA per method, FNF, FNH, DA per line, LF, LH, end_of_record.
std::string LcovText(const TExecutionProfile& profile, const std::vector<std::string>& paths);
// Writes the tracefile of the sources that exist on disk (a class library shipped
// without its sources leaves its classes out), whole or not at all. IDE-17.
void WriteLcovFile(const std::string& path, const TExecutionProfile& profile);

// Neither the module's documentation nor its class library gives its speed per
// instruction: profiles count instructions and say so.
inline constexpr const char* kNoTimeEstimate = "No time estimate: the module's speed per instruction is not documented.";

// The lines brelk run --profile prints: the total, the count hottest methods and lines,
// each with its instructions and its share of the total.
std::vector<std::string> ProfileText(const TExecutionProfile& profile, std::size_t count);

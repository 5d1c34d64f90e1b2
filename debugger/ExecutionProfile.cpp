#include "ExecutionProfile.h"

#include "AtomicWrite.h"
#include "CVOKLinker.h"
#include "EError.h"
#include "FormatText.h"
#include "LinkedSource.h"

#include <algorithm>
#include <filesystem>

namespace {

std::uint64_t At(std::span<const std::uint64_t> counts, int address)
{
    return address >= 0 && static_cast<std::size_t>(address) < counts.size() ? counts[static_cast<std::size_t>(address)] : 0;
}

// The parameter descriptors of a method descriptor: "(I[JLa/B;)V" gives I, [J, La/B;.
std::vector<std::string> Parameters(const std::string& descriptor)
{
    std::vector<std::string> out;
    std::size_t at = descriptor.find('(');
    if (at == std::string::npos) return out;
    ++at;
    while (at < descriptor.size() && descriptor[at] != ')') {
        const std::size_t start = at;
        while (at < descriptor.size() && descriptor[at] == '[') ++at;
        if (at < descriptor.size() && descriptor[at] == 'L') {
            const std::size_t end = descriptor.find(';', at);
            if (end == std::string::npos) {
                // Broken: the class name runs to the end, where the parameters end too.
                out.push_back(descriptor.substr(start) + ";");
                break;
            }
            at = end;
        }
        ++at;
        out.push_back(descriptor.substr(start, at - start));
    }
    return out;
}

// The count of items that ran most instructions, most first; ties keep their order.
template <typename Item>
std::vector<Item> Hottest(std::vector<Item> items, std::size_t count)
{
    std::erase_if(items, [](const Item& item) { return item.instructions == 0; });
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.instructions > b.instructions; });
    if (items.size() > count) items.resize(count);
    return items;
}

} // namespace

std::string MethodSignature(const std::string& name, const std::string& descriptor)
{
    std::string text = name + "(";
    const std::vector<std::string> parameters = Parameters(descriptor);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        text += (i ? ", " : "") + CJavaClass::TypeName(parameters[i]);
    return text + ")";
}

TExecutionProfile::TExecutionProfile(const CVOKLinker& linker, std::span<const std::uint64_t> instructions,
                                     std::span<const std::uint64_t> entries)
{
    for (std::uint64_t n : instructions) total += n;
    std::map<std::string, std::size_t> sourceIndex;
    for (int i = 0; i < linker.ClassCount(); ++i) {
        CJavaClass& c = linker.ClassAt(i);
        try {
            linker.ClassOffset(c);
        } catch (const EError&) {
            continue;   // loaded after the link: not in the image
        }
        const std::string& path = c.SourceFileName();
        auto [found, added] = sourceIndex.emplace(path, sources.size());
        if (added) sources.push_back(TSourceProfile{path, {}, {}});
        TSourceProfile& source = sources[found->second];
        for (int m = 0; m < c.MethodCount(); ++m) {
            if (c.IsNativeMethod(m) || c.IsAbstractMethod(m)) continue;
            const auto [first, end] = linker.MethodCode(c, m);
            TMethodProfile method;
            method.name = c.DottedName() + "." + MethodSignature(c.MethodName(m), c.MethodDescriptor(m));
            method.traceName = c.DottedName() + "." + c.MethodName(m) + c.MethodDescriptor(m);
            method.source = path;
            method.entries = At(entries, first);
            const auto& table = c.LineNumbers(m);
            if (!table.empty()) method.firstLine = table.front().line;
            for (const LineNumber& entry : table) source.lines[entry.line];   // every line with code
            for (int pc = first; pc < end; ++pc) {
                const std::uint64_t n = At(instructions, pc);
                if (n == 0) continue;
                method.instructions += n;
                if (table.empty()) continue;
                TLineProfile& line = source.lines[c.LineForPc(m, pc)];
                line.runs = std::max(line.runs, n);
                line.instructions += n;
            }
            source.methods.push_back(static_cast<int>(methods.size()));
            methods.push_back(std::move(method));
        }
    }
}

const TSourceProfile* TExecutionProfile::Source(const std::string& path) const
{
    for (const TSourceProfile& s : sources)
        if (s.path == path) return &s;
    return nullptr;
}

std::vector<TMethodProfile> TExecutionProfile::HottestMethods(std::size_t count) const
{
    return Hottest(methods, count);
}

std::vector<THotLine> TExecutionProfile::HottestLines(std::size_t count) const
{
    std::vector<THotLine> lines;
    for (const TSourceProfile& s : sources)
        for (const auto& [line, profile] : s.lines)
            lines.push_back({s.path, line, profile.instructions});
    return Hottest(std::move(lines), count);
}

std::string RunCountText(std::uint64_t runs)
{
    if (runs < 100000) return std::to_string(runs);
    const char* const units = "kMGTPE";
    double value = static_cast<double>(runs) / 1000;
    int unit = 0;
    // 999.5k rounds to "1000k": such a value takes the next unit.
    while (value >= 999.5 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    return value < 9.95 ? FormatText("%.1f%c", value, units[unit]) : FormatText("%.0f%c", value, units[unit]);
}

std::string LcovText(const TExecutionProfile& profile, const std::vector<std::string>& paths)
{
    std::string out;
    for (const TSourceProfile& s : profile.Sources()) {
        if (std::find(paths.begin(), paths.end(), s.path) == paths.end()) continue;
        out += "TN:\nSF:" + s.path + "\n";
        int methodsHit = 0, methodsFound = 0;
        for (int index : s.methods) {
            const TMethodProfile& m = profile.Methods()[static_cast<std::size_t>(index)];
            if (m.firstLine == 0) continue;
            out += FormatText("FN:%d,%s\n", m.firstLine, m.traceName.c_str());
        }
        for (int index : s.methods) {
            const TMethodProfile& m = profile.Methods()[static_cast<std::size_t>(index)];
            if (m.firstLine == 0) continue;
            out += FormatText("FNDA:%llu,%s\n", static_cast<unsigned long long>(m.entries), m.traceName.c_str());
            ++methodsFound;
            if (m.entries > 0) ++methodsHit;
        }
        out += FormatText("FNF:%d\nFNH:%d\n", methodsFound, methodsHit);
        int linesHit = 0;
        for (const auto& [line, p] : s.lines) {
            out += FormatText("DA:%d,%llu\n", line, static_cast<unsigned long long>(p.runs));
            if (p.runs > 0) ++linesHit;
        }
        out += FormatText("LF:%d\nLH:%d\nend_of_record\n", static_cast<int>(s.lines.size()), linesHit);
    }
    return out;
}

void WriteLcovFile(const std::string& path, const TExecutionProfile& profile)
{
    std::vector<std::string> present;
    for (const TSourceProfile& s : profile.Sources()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(s.path, error)) present.push_back(s.path);
    }
    WriteFileAtomically(path, LcovText(profile, present));
}

std::vector<std::string> ProfileText(const TExecutionProfile& profile, std::size_t count)
{
    const double total = static_cast<double>(std::max<std::uint64_t>(profile.TotalInstructions(), 1));
    const auto share = [&](std::uint64_t n) { return 100.0 * static_cast<double>(n) / total; };
    std::vector<std::string> lines;
    lines.push_back(FormatText("Profile: %llu VOK instructions",
                               static_cast<unsigned long long>(profile.TotalInstructions())));
    lines.push_back(FormatText("%-50s %14s %7s", "Methods (own code)", "Instructions", "Share"));
    for (const TMethodProfile& m : profile.HottestMethods(count))
        lines.push_back(FormatText("  %-48s %14llu %6.1f%%", m.name.c_str(), static_cast<unsigned long long>(m.instructions),
                                   share(m.instructions)));
    lines.push_back(FormatText("%-50s %14s %7s", "Lines", "Instructions", "Share"));
    for (const THotLine& l : profile.HottestLines(count)) {
        const std::string where = SourceShortName(l.source) + ":" + std::to_string(l.line);
        lines.push_back(FormatText("  %-48s %14llu %6.1f%%", where.c_str(), static_cast<unsigned long long>(l.instructions),
                                   share(l.instructions)));
    }
    lines.push_back(kNoTimeEstimate);
    return lines;
}

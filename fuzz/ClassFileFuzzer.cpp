// Feeds arbitrary bytes to the class reader and then to every query a link or a debug
// session makes of a class. Any outcome but an EError is a finding.
#include "Bytecode.h"
#include "CJavaClass.h"
#include "EError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Superclasses are never found: tables are built for root classes only.
class NoClasses : public IClassProvider {
public:
    CJavaClass& FindOrLoadClass(const std::string& name) override { throw EError(LNK, 3, name); }
};

template <typename F>
void Try(F&& f)
{
    try {
        f();
    } catch (const EError&) {
    }
}

void Exercise(CJavaClass& c)
{
    for (int k = 0; k < c.ConstantPoolCount(); ++k)
        Try([&] { c.DescribeConstant(k, 200); });
    for (int f = 0; f < c.FieldCount(); ++f)
        Try([&] { CJavaClass::TypeName(c.FieldDescriptor(f)); });
    Try([&] { NoClasses none; c.BuildTables(none); });
    for (int m = 0; m < c.MethodCount(); ++m) {
        Try([&] { c.ParameterWords(m); });
        Try([&] { c.LineForPc(m, 3); });
        Try([&] { c.LocalNameAnyPc(m, 0); });
        Try([&] { c.LocalName(m, 1, 2); });
        for (int k = 0; k < c.ExceptionCount(m); ++k)
            Try([&] { c.ExceptionEntry(m, k); });
        std::string text;
        for (int pc = 0; pc < c.CodeLength(m); ++pc)
            Try([&] { c.ListInstruction(m, pc, text, 1020); });
        Try([&] {
            for (int pc = 0; pc < c.CodeLength(m);) {
                std::uint8_t op = c.NextInstruction(m, pc);
                if (JvmOpcodes[op].vokIndex >= 0) VokOpcode(op);
            }
        });
    }
    Try([&] { c.BreakableLine(5); });
    Try([&] { int method; c.PcForLineInClass(5, method); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CJavaClass c("Fuzz", "");
    try {
        c.LoadFrom(std::vector<std::uint8_t>(data, data + size), "/fuzz/Fuzz.class");
    } catch (const EError&) {
        return 0;
    }
    Exercise(c);
    return 0;
}

// The fixtures of the decoding tests: a module made of plain bytes (memory, a stack
// answer, the configuration), a builder of stack blocks frame by frame, and a linked
// test program whose classes and methods the blocks refer to.
#pragma once

#include "CVOKLinker.h"
#include "IModuleLink.h"
#include "MarkedLine.h"
#include "TDataView.h"
#include "TSXComm.h"
#include "TestSupport.h"

#include <string>
#include <utility>
#include <vector>

inline const std::string kProgramsDir = DEBUGGER_PROGRAMS_DIR;
inline const std::string kLibDir = DEBUGGER_LIB_DIR;

// A module that is 64 KB of bytes; every read is noted.
class ByteModule : public IModuleLink {
public:
    ByteModule() : memory(0x10000) {}
    void ReadMemory(int address, int length, int& pointer, std::uint8_t* destination) override
    {
        reads.emplace_back(address, length);
        if (failMemory || (failAt >= address && failAt < address + length))
            throw EError(IDE, 22);
        for (int i = 0; i < length; ++i)
            destination[i] = memory.at(static_cast<std::size_t>(address + i));
        pointer = heapPointer;
    }
    void ReadStack(TStackAnswer& answer) override
    {
        if (failStack)
            throw EError(IDE, 9);
        answer = stack;
    }
    void ReadConfig(int& a, int& b, int& c) override
    {
        a = totalMemory;
        b = 0;
        c = heapPointer;
    }
    bool IsRunning() const override { return running; }

    void Word(int address, int value)
    {
        memory.at(static_cast<std::size_t>(address)) = static_cast<std::uint8_t>(value >> 8);
        memory.at(static_cast<std::size_t>(address + 1)) = static_cast<std::uint8_t>(value);
    }
    // An array at address: its class word left 0, its count, then its elements.
    void Array(int address, int count, const std::vector<int>& elements, int elementSize)
    {
        Word(address + 2, count);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const int at = address + 4 + static_cast<int>(i) * elementSize;
            if (elementSize == 1)
                memory.at(static_cast<std::size_t>(at)) = static_cast<std::uint8_t>(elements[i]);
            else
                Word(at, elements[i]);
        }
    }

    std::vector<std::uint8_t> memory;
    int heapPointer = 0x7000;
    int totalMemory = 32768;
    TStackAnswer stack;
    bool running = false;
    bool failMemory = false;
    int failAt = -1;   // a read that reaches this address fails
    bool failStack = false;
    std::vector<std::pair<int, int>> reads;
};

// Builds a stack block from the outermost frame in: each frame's locals, then the
// caller's record, the caller's frame address and the return address into the caller.
class StackBuilder {
public:
    explicit StackBuilder(int base) : base(base) {}
    // returnPc: where the frame's method returns to in the frame added before.
    StackBuilder& Frame(int record, const std::vector<int>& locals, int returnPc = 0)
    {
        const int fp = static_cast<int>(bytes.size());
        for (int v : locals) Push(v);
        Push(frames.empty() ? 0xFFFF : frames.back().first);
        Push(frames.empty() ? 0 : base + frames.back().second);
        Push(returnPc);
        frames.emplace_back(record, fp);
        return *this;
    }
    // The frame pointer (offset) of the i-th frame added.
    int FrameOffset(std::size_t i) const { return frames.at(i).second; }
    TStackAnswer Answer() const
    {
        TStackAnswer a;
        a.bytes = bytes;
        a.words = {base + static_cast<int>(bytes.size()), base + frames.back().second, frames.back().first};
        return a;
    }
    std::vector<std::uint8_t> bytes;

private:
    void Push(int v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    int base;
    std::vector<std::pair<int, int>> frames;   // record, offset
};

// A test program, linked, with the addresses a module would hold of it.
class LinkedProgram {
public:
    explicit LinkedProgram(const std::string& mainClass)
    {
        linker.Link(mainClass, kProgramsDir + ";" + kLibDir);
    }
    CJavaClass& Class(const std::string& name) { return linker.FindOrLoadClass(name); }
    // Index of the class's own method.
    int Method(const std::string& className, const std::string& name)
    {
        const CJavaClass& c = Class(className);
        for (int i = 0; i < c.MethodCount(); ++i)
            if (c.MethodName(i) == name) return i;
        ADD_FAILURE() << "no method " << name;
        return 0;
    }
    // The image address of the method's own record.
    int Record(const std::string& className, const std::string& name)
    {
        const CJavaClass& c = Class(className);
        for (int k = 0; k < c.MethodTableCount(); ++k) {
            const MethodTableEntry& e = c.MethodTableAt(k);
            if (*e.name == name && e.definingClass == &c) return e.recordOffset;
        }
        ADD_FAILURE() << "no record of " << name;
        return 0;
    }
    // The Java pc where the method's code ends: every local of the method is in range.
    int EndPc(const std::string& className, const std::string& name)
    {
        return Class(className).CodeLength(Method(className, name)) - 1;
    }
    // The image pc of a Java pc in the method (main's code follows the static
    // initializers' calls, 3 bytes each).
    int ImagePc(const std::string& className, const std::string& name, int javaPc)
    {
        const int calls = name == "main" ? 3 * linker.ClinitCount() : 0;
        return Class(className).CodeOffset(Method(className, name)) + calls + javaPc;
    }
    int ClassOffset(const std::string& className) { return linker.ClassOffset(Class(className)); }

    CVOKLinker linker;
};

// The stack text of Frames stopped in b, called with i = 1 from main and n = 1, s = 2
// in a: fields are the lines of the one Frames object (f in main, this in a and b), b
// the lines of b's locals after this.
inline std::vector<std::string> FramesStackText(const std::vector<std::string>& fields,
                                                const std::vector<std::string>& b)
{
    std::vector<std::string> text{"Frames::main()", "  int i = 1 0x0001 '..'", "  Frames f = "};
    text.insert(text.end(), fields.begin(), fields.end());
    text.insert(text.end(), {"Frames::a()", "  Frames this = "});
    text.insert(text.end(), fields.begin(), fields.end());
    text.insert(text.end(), {"  int n = 1 0x0001 '..'", "  short s = 2 0x0002 '..'", "Frames::b()", "  Frames this = "});
    text.insert(text.end(), fields.begin(), fields.end());
    text.insert(text.end(), b.begin(), b.end());
    return text;
}

// A module of bytes stopped in Frames.b (main -> a -> b): this at 0x6000, arr at 0x6100,
// str at 0x6200 (its chars at 0x6300).
class StoppedInFrames {
public:
    StoppedInFrames() : program("Frames"), kBase(program.linker.StackBase())
    {
        module.Word(0x6000, program.ClassOffset("Frames"));
        module.Word(0x6002, 7);   // x
        module.Array(0x6100, 2, {10, 0xFFFF}, 2);
        module.Word(0x6200, program.ClassOffset("java/lang/String"));
        module.Word(0x6202, 1);        // length
        module.Word(0x6204, 0x6300);   // value
        module.Array(0x6300, 1, {'s'}, 1);
        Stack(3);
    }
    // b's argument m (and its last local) hold m, its arr the array at array; main's i
    // holds i.
    void Stack(int m, int mainRecord = -1, int array = 0x6100, int i = 1)
    {
        StackBuilder b(kBase);
        b.Frame(mainRecord < 0 ? program.Record("Frames", "main") : mainRecord, Locals("main", {i, 0x6000}))
            .Frame(program.Record("Frames", "a"), Locals("a", {0x6000, 1, 2}), MainReturn())
            .Frame(program.Record("Frames", "b"), Locals("b", {0x6000, m, 65, 'c', 1, array, 0x6200, m}),
                   program.ImagePc("Frames", "a", program.EndPc("Frames", "a")));
        module.stack = b.Answer();
    }
    int MainReturn() { return program.ImagePc("Frames", "main", program.EndPc("Frames", "main")); }
    std::vector<int> Locals(const std::string& method, std::vector<int> values)
    {
        values.resize(static_cast<std::size_t>(program.Class("Frames").MaxLocals(program.Method("Frames", method))));
        return values;
    }
    // The view on this module (its statics zero).
    void Connect(TDataView& view, const TDebugOptions& options = {})
    {
        module.Word(32768 - 2 * program.linker.StaticFieldCount() - 1, 0);
        view.SetModule(&module, &program.linker, options);
    }
    // b's Java pc: every local of b in range.
    int JavaPc() { return program.EndPc("Frames", "b"); }

    LinkedProgram program;
    const int kBase;   // where the module's stack begins
    ByteModule module;
};

// CVOKLinker: loading, resolution, static slots and the choice of main.
#include "CVOKLinker.h"

#include "Bytecode.h"
#include "EError.h"
#include "NativeTable.h"
#include "OutputFile.h"
#include "Status.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

namespace {

std::atomic<CVOKLinker*> currentLinker{nullptr};

// An internal class name: segments separated by "/", none empty, "." or "..". Anything
// else would let a constant pool steer the class search outside the class path.
bool IsSafeClassName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = name.find('/', start);
        std::string_view segment(name.data() + start,
                                 (end == std::string::npos ? name.size() : end) - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

int U16At(const CJavaClass& c, int method, int pc)
{
    return c.CodeByte(method, pc) << 8 | c.CodeByte(method, pc + 1);
}

} // namespace

CVOKLinker* CurrentLinker() { return currentLinker.load(); }

CVOKLinker::CVOKLinker(std::string folder, TLinkOptions options_) : listingFolder(std::move(folder)), options(options_)
{
    currentLinker = this;
}

CVOKLinker::~CVOKLinker()
{
    CVOKLinker* self = this;
    currentLinker.compare_exchange_strong(self, nullptr);
}

void CVOKLinker::Link(const std::string& mainClassName, const std::string& path)
{
    if (linkStarted) throw EError(IDE, 48);
    linkStarted = true;
    // The image of a failed link is never handed out, nor a half-written listing kept.
    try {
        RunLink(mainClassName, path);
    } catch (const EError&) {
        Discard();
        throw;
    } catch (const std::bad_alloc&) {
        Discard();
        throw EError(SYS, 30);
    } catch (const std::exception&) {
        Discard();
        throw EError(IDE, 48);
    }
}

void CVOKLinker::Discard() noexcept
{
    std::vector<std::uint8_t>().swap(image);
    listingFile.reset();
}

void CVOKLinker::RunLink(const std::string& mainClassName, const std::string& path)
{
    writePosition = 0;
    classPath = path;
    mainClass = &FindOrLoadClass(mainClassName);
    LinkingPass();
    image.assign(static_cast<std::size_t>(imageSize), 0);
    stackBase = options.debugZeroStackOffset ? 0 : (imageSize / 16 + 1) * 16;
    OutputPass();
}

// ---- Classes ----

CJavaClass& CVOKLinker::FindOrLoadClass(const std::string& className)
{
    auto found = classIndexByName.find(className);
    if (found != classIndexByName.end()) return *classes[found->second];
    return LoadClass(className);
}

CJavaClass& CVOKLinker::LoadClass(const std::string& className)
{
    if (!IsSafeClassName(className)) throw EError(JVM, 17, className, "not a class name");
    auto loaded = std::make_unique<CJavaClass>(className, classPath, TClassLoadOptions{options.debugClassLoader});
    if (options.debugLinker) DebugMessage("Linker: loading class %s.", className.c_str());
    loaded->Load();
    if (ClassCount() >= kMaxClasses) throw EError(LNK, 1, kMaxClasses);
    classIndexByName.emplace(className, ClassCount());
    classes.push_back(std::move(loaded));
    layouts.emplace_back();
    return *classes.back();
}

int CVOKLinker::ClassIndex(const std::string& className)
{
    LoadReferenced(className);
    return classIndexByName.at(className);
}

// A class reached from code or a catch type: its load failure is reported as LNK-3
// with its name, and the reader's error as the detail (which files were tried, and
// why they failed). Hitting the class limit or running out of memory is said as such.
CJavaClass& CVOKLinker::LoadReferenced(const std::string& className)
{
    try {
        return FindOrLoadClass(className);
    } catch (const EError& e) {
        // An interface is refused for what it is, where it is, not as a missing class.
        if (e.Is(LNK, 1) || e.Is(SYS, 30) || e.Is(JVM, 32)) throw;
        throw EError(LNK, 3, className).WithDetail(e.Message());
    }
}

int CVOKLinker::StackAndHeapRoom() const
{
    // The statics sit at kModuleMemory - StaticSize() - 1 upwards.
    return kModuleMemory - std::max(stackBase, ImageSize()) - staticSize - 1;
}

int CVOKLinker::MemoryShortfall() const
{
    return std::max(0, kMinimumStackAndHeap - StackAndHeapRoom());
}

CJavaClass& CVOKLinker::ClassAt(int i) const
{
    if (i < 0 || i >= ClassCount()) throw EError(IDE, 48);
    return *classes[i];
}

int CVOKLinker::ClassCodeSize(int i) const
{
    ClassAt(i);
    return layouts[i].codeSize;
}

int CVOKLinker::ClassStringsSize(int i) const
{
    ClassAt(i);
    return layouts[i].stringsSize;
}

StaticSlot CVOKLinker::StaticField(int slot) const
{
    if (slot < 0 || slot >= StaticFieldCount()) throw EError(IDE, 48);
    return staticFields[slot];
}

const StringEntry& CVOKLinker::StringAt(int number) const
{
    if (number < 0 || number >= StringCount()) throw EError(IDE, 48);
    return strings[number];
}

// ---- Linking pass ----

void CVOKLinker::LinkingPass()
{
    if (options.debugLinker) DebugMessage("Linker: linking pass");
    FindOrLoadClass("java/lang/Throwable");

    int slotted = 0;
    while (true) {
        ResolveClasses();
        AssignStaticSlots(slotted);
        slotted = ClassCount();
        for (int i = 0; i < ClassCount(); ++i) classes[i]->BuildTables(*this);
        // A superclass that only BuildTables reached (a class without constructors)
        // still needs its code resolved and its statics numbered.
        if (ClassCount() == slotted) break;
    }

    CountStaticInitializers();
    ComputeOffsets();
    for (int i = 0; i < laidOutCount; ++i)
        if (classes[i]->HasMethodTableEntry("<clinit>", "()V"))
            clinitOffsets.push_back(classes[i]->RecordOffset("<clinit>", "()V"));
    SelectMainMethod();
}

void CVOKLinker::ResolveClasses()
{
    bool resolvedAny = true;
    while (resolvedAny) {
        resolvedAny = false;
        // The count is read anew at every step: classes loaded now join this sweep.
        for (int i = 0; i < ClassCount(); ++i) {
            if (layouts[i].resolved) continue;
            ResolveClass(i);
            layouts[i].resolved = true;
            resolvedAny = true;
        }
    }
}

void CVOKLinker::ResolveClass(int index)
{
    CJavaClass& c = *classes[index];
    if (options.debugLinker) DebugMessage("Linker: resolving class %s.", c.ClassName().c_str());
    for (int m = 0; m < c.MethodCount(); ++m) {
        ResolveMethod(c, m);
        if (options.debugLinker)
            DebugMessage("Linker: checking exceptions for %s.", c.ClassName().c_str());
        for (int k = 0; k < c.ExceptionCount(m); ++k) {
            ExceptionHandler h = c.ExceptionEntry(m, k);
            // The image gives each handler 16-bit addresses inside its method.
            if (h.startPc > h.endPc || h.endPc > c.CodeLength(m) || h.handlerPc >= c.CodeLength(m))
                throw EError(JVM, 23);
            if (h.catchClass) LoadReferenced(*h.catchClass);
        }
    }
}

namespace {

// A member reference of the kind the instruction needs (JVM-7 otherwise).
MemberRef ReferenceOfKind(const CJavaClass& c, int index, std::uint8_t tag)
{
    if (c.ConstantTag(index) != tag) throw EError(JVM, 7);
    return c.MemberRefAt(index);
}

// The error with the source file, line and method of the instruction at pc, and what
// the module cannot do there: the user sees where to look.
EError Located(EError error, CJavaClass& c, int m, int pc, const std::string& what)
{
    int line = 0;
    try {
        line = c.LineForPc(m, c.CodeOffset(m) + pc);
    } catch (const EError&) {
        // no line table: the file and the method say enough
    }
    return error.WithSource(c.SourceFileName(), line, "in method " + c.DottedName() + "." + c.MethodName(m) + ": " + what);
}

// "calls I.m through the interface I: ..." as far as the reference can be read.
std::string InterfaceCall(const CJavaClass& c, int m, int pc)
{
    std::string call = "calls through an interface";
    try {
        const MemberRef called = c.MemberRefAt(U16At(c, m, pc + 1));
        const std::string name = CJavaClass::DottedNameOf(called.className);
        call = "calls " + name + "." + called.name + " through the interface " + name;
    } catch (const EError&) {
        // a reference that names nothing: the refusal stands without the name
    }
    return call + ": interfaces are not supported on the module";
}

std::string NotSupported(const char* type)
{
    return std::string(type) + " is not supported on the module";
}

// A constant the module cannot hold: a long, float or double (LNK-10), or an int
// outside 16 bits (JVM-29).
[[noreturn]] void RefuseConstant(CJavaClass& c, int m, int pc, int constantIndex)
{
    switch (c.ConstantTag(constantIndex)) {
    case cp::Long: throw Located(EError(LNK, 10), c, m, pc, NotSupported("long"));
    case cp::Float: throw Located(EError(LNK, 10), c, m, pc, NotSupported("float"));
    case cp::Double: throw Located(EError(LNK, 10), c, m, pc, NotSupported("double"));
    case cp::Integer:
        throw Located(EError(JVM, 29, c.ClassName(), c.MethodName(m), c.DescribeConstant(constantIndex, 100)), c, m,
                      pc, "the int constant " + std::to_string(c.IntegerAt(constantIndex)) +
                              " lies outside the module's -32768 to 32767");
    default: throw EError(JVM, 29, c.ClassName(), c.MethodName(m), c.DescribeConstant(constantIndex, 100));
    }
}

} // namespace

void CVOKLinker::ResolveMethod(CJavaClass& c, int m)
{
    for (int pc = 0; pc < c.CodeLength(m);) {
        const int at = pc;
        const std::uint8_t op = c.NextInstruction(m, pc);
        switch (const Refusal refusal = JvmOpcodes[op].refusal) {
        case Refusal::Long:
        case Refusal::Float:
        case Refusal::Double: throw Located(EError(LNK, 10), c, m, at, NotSupported(RefusedTypeName(refusal)));
        case Refusal::Interface: throw Located(EError(JVM, 32), c, m, at, InterfaceCall(c, m, at));
        default: break;
        }
        // Only what the machine widens may follow wide; anything else is no instruction.
        if (op == jvm::wide && !IsWidenable(c.CodeByte(m, at + 1)))
            throw EError(JVM, 30, c.CodeByte(m, at + 1));
        switch (op) {
        case jvm::ldc: NoteString(c, m, at, c.CodeByte(m, at + 1)); break;
        case jvm::ldc_w: NoteString(c, m, at, U16At(c, m, at + 1)); break;
        case jvm::ldc2_w: RefuseConstant(c, m, at, U16At(c, m, at + 1));
        case jvm::getstatic:
        case jvm::putstatic:
        case jvm::getfield:
        case jvm::putfield:
            LoadReferenced(ReferenceOfKind(c, U16At(c, m, at + 1), cp::Fieldref).className);
            break;
        case jvm::invokevirtual:
        case jvm::invokespecial:
        case jvm::invokestatic:
            LoadReferenced(ReferenceOfKind(c, U16At(c, m, at + 1), cp::Methodref).className);
            break;
        case jvm::new_: LoadReferenced(c.ClassNameAt(U16At(c, m, at + 1))); break;
        default: break;
        }
    }
}

void CVOKLinker::NoteString(CJavaClass& c, int m, int pc, int constantIndex)
{
    if (c.ConstantTag(constantIndex) != cp::String)
        RefuseConstant(c, m, pc, constantIndex);
    const std::string& text = c.StringAt(constantIndex);
    if (!resolvedStrings.contains(text)) {
        if (static_cast<int>(resolvedStrings.size()) >= kMaxStrings)
            throw EError(IDE, 31, kMaxStrings);
        resolvedStrings.insert(text);
    }
    LoadReferenced("java/lang/String");
}

bool CVOKLinker::TakesStaticSlot(const CJavaClass& c, int field) const
{
    return c.IsStaticField(field) && !c.IsConstantField(field);
}

void CVOKLinker::AssignStaticSlots(int firstClass)
{
    for (int i = firstClass; i < ClassCount(); ++i) {
        CJavaClass& c = *classes[i];
        for (int f = 0; f < c.FieldCount(); ++f) {
            if (!TakesStaticSlot(c, f)) continue;
            if (StaticFieldCount() >= kMaxStaticSlots) throw EError(LNK, 7);
            c.SetFieldSlot(f, static_cast<std::uint16_t>(StaticFieldCount()));
            staticFields.push_back({&c, f});
        }
    }
    if (StaticFieldCount() > kMaxStaticSlots - 1) throw EError(IDE, 41, kMaxStaticSlots - 1);
    staticSize = 2 * StaticFieldCount();
}

void CVOKLinker::CountStaticInitializers()
{
    clinitCount = 0;
    for (const auto& c : classes)
        if (c->HasMethodTableEntry("<clinit>", "()V")) ++clinitCount;
}

void CVOKLinker::SelectMainMethod()
{
    CJavaClass* owner = nullptr;
    for (int i = 0; i < laidOutCount; ++i) {
        if (!classes[i]->HasMethod("main", "()V")) continue;
        if (owner) throw EError(LNK, 6);
        owner = classes[i].get();
    }
    if (!owner) throw EError(LNK, 2);
    if (clinitCount == 0) return;
    // Every method named main starts with the static-initializer calls, so the line
    // table of each moves with its code (not only the selected main's).
    for (int i = 0; i < laidOutCount; ++i)
        for (int m = 0; m < classes[i]->MethodCount(); ++m)
            if (CallBytes(*classes[i], m) > 0)
                classes[i]->ShiftLineTable(m, CallBytes(*classes[i], m));
}

#include "CJavaClass.h"

#include "EError.h"
#include "PathList.h"
#include "RegularFile.h"
#include "Status.h"

#include <algorithm>

// Big-endian reads over the whole file in memory; a read past its end is JVM-20.
class CJavaClass::Reader {
public:
    Reader(const std::vector<std::uint8_t>& bytes, const std::string& className)
        : bytes(bytes), className(className)
    {
    }
    std::uint8_t U8() { Need(1); return bytes[pos++]; }
    std::uint16_t U16()
    {
        Need(2);
        std::uint16_t v = static_cast<std::uint16_t>(bytes[pos] << 8 | bytes[pos + 1]);
        pos += 2;
        return v;
    }
    std::uint32_t U32()
    {
        std::uint32_t high = U16();
        return high << 16 | U16();
    }
    void Bytes(std::size_t n, std::vector<std::uint8_t>& out)
    {
        Need(n);
        out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    }
    std::string Text(std::size_t n)
    {
        Need(n);
        std::string s(reinterpret_cast<const char*>(bytes.data()) + pos, n);
        pos += n;
        return s;
    }
    void Skip(std::size_t n) { Need(n); pos += n; }
    bool AtEnd() const { return pos == bytes.size(); }

private:
    void Need(std::size_t n)
    {
        if (n > bytes.size() - pos)
            throw EError(JVM, 20, className);
    }
    const std::vector<std::uint8_t>& bytes;
    const std::string& className;
    std::size_t pos = 0;
};

namespace {

const std::string kEmpty;

} // namespace

CJavaClass::CJavaClass(std::string name, std::string path, TClassLoadOptions options_)
    : options(options_), className(std::move(name)), dottedName(DottedNameOf(className)), classPath(std::move(path))
{
}

CJavaClass::~CJavaClass() = default;

void CJavaClass::Load()
{
    if (options.debugClassLoader)
        DebugMessage("ClassLoader: Loading class file `%s'\n", className.c_str());
    // Every candidate that could not be read, with the reason, for the error.
    std::string tried;
    for (const std::string& entry : SplitPathList(classPath)) {
        if (entry.empty()) continue;   // whatever the splitter keeps, an empty entry names no folder
        std::string candidate = entry;
        if (candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
        candidate += className + ".class";
        if (options.debugClassLoader)
            DebugMessage("ClassLoader: Trying file `%s'\n", candidate.c_str());
        // A folder, FIFO or device of that name is not the class: the search goes on.
        RegularFileContents file = ReadRegularFile(candidate, kMaxClassFileSize);
        if (file.Read()) {
            LoadFrom(file.bytes, candidate);
            return;
        }
        tried += (tried.empty() ? "" : "; ") + candidate + ": " + file.problem;
    }
    throw EError(JVM, 17, className, tried);
}

void CJavaClass::LoadFrom(const std::vector<std::uint8_t>& bytes, std::string filePath)
{
    Unload();
    classFilePath = std::move(filePath);
    sourceFileName.clear();
    try {
        Reader in(bytes, className);
        Read(in);
    } catch (const std::bad_alloc&) {
        Unload();
        throw EError(SYS, 30);
    } catch (...) {
        Unload();
        throw;
    }
    loaded = true;
}

void CJavaClass::Unload()
{
    constantPool.clear();
    fields.clear();
    methods.clear();
    methodTable.clear();
    instanceFields.clear();
    accessFlags = thisClass = superClass = 0;
    lastListedMethod = lastListedPc = -1;
    operandBytesToSkip = 0;
    loaded = false;
    linked = false;
}

void CJavaClass::Read(Reader& in)
{
    if (in.U32() != 0xCAFEBABE)
        throw EError(JVM, 18, className);
    std::uint16_t minor = in.U16();
    std::uint16_t major = in.U16();
    if (options.debugClassLoader)
        DebugMessage("ClassLoader: class file version %d.%d\n", major, minor);
    if (major != 45 || minor > 3)
        throw EError(JVM, 19, className);
    ReadConstantPool(in);
    accessFlags = in.U16();
    thisClass = in.U16();
    superClass = in.U16();
    std::uint16_t interfaces = in.U16();
    if (options.debugClassLoader)
        DebugMessage("ClassLoader: %d interfaces\n", interfaces);
    std::vector<std::uint16_t> interfaceNames(interfaces);
    for (std::uint16_t& name : interfaceNames) name = in.U16();
    ReadFields(in);
    ReadMethods(in);
    ReadClassAttributes(in);
    // Refused once the whole file is read, so that the error can say where.
    if (!interfaceNames.empty())
        throw EError(JVM, 32).WithSource(SourceFileName(), FirstLine(),
                                         "class " + dottedName + " implements the interface " +
                                             DottedNameOf(ClassNameAt(interfaceNames.front())) +
                                             ": interfaces are not supported on the module");
}

void CJavaClass::ReadClassAttributes(Reader& in)
{
    // Files that end right after their methods have always been read: no attributes.
    if (in.AtEnd()) return;
    const std::uint16_t count = in.U16();
    for (int a = 0; a < count; ++a) {
        const std::string& name = ConstantText(in.U16());
        const std::uint32_t length = in.U32();
        if (name == "SourceFile" && length == 2) {
            SetSourceFile(ConstantText(in.U16()));
        } else {
            if (options.debugClassLoader)
                DebugMessage("ClassLoader: skipping class attribute `%s'\n", name.c_str());
            in.Skip(length);
        }
    }
}

void CJavaClass::SetSourceFile(const std::string& declared)
{
    // The attribute names a file beside the class file; a folder in it is not followed.
    const std::size_t slash = declared.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? declared : declared.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return;
    const std::size_t folderEnd = classFilePath.find_last_of('/');
    sourceFileName = (folderEnd == std::string::npos ? std::string() : classFilePath.substr(0, folderEnd + 1)) + name;
}

std::string CJavaClass::DottedNameOf(std::string internalName)
{
    std::replace(internalName.begin(), internalName.end(), '/', '.');
    return internalName;
}

int CJavaClass::FirstLine() const
{
    int first = 0;
    for (const Method& m : methods)
        if (!m.lines.empty() && (first == 0 || m.lines.front().line < first)) first = m.lines.front().line;
    return first;
}

void CJavaClass::ReadConstantPool(Reader& in)
{
    std::uint16_t count = in.U16();
    if (options.debugClassLoader)
        DebugMessage("ClassLoader: %d entries in constant pool\n", count);
    constantPool.assign(std::max<int>(count, 1), Constant{});
    for (int i = 1; i < count; ++i) {
        Constant& c = constantPool[i];
        c.tag = in.U8();
        switch (c.tag) {
        case cp::Utf8: c.text = in.Text(in.U16()); break;
        case cp::Integer:
        case cp::Float: c.high = in.U32(); break;
        case cp::Long:
        case cp::Double:
            c.high = in.U32();
            c.low = in.U32();
            ++i;   // the entry takes two indexes
            break;
        case cp::Class:
        case cp::String: c.a = in.U16(); break;
        case cp::Fieldref:
        case cp::Methodref:
        case cp::InterfaceMethodref:
        case cp::NameAndType:
            c.a = in.U16();
            c.b = in.U16();
            break;
        default: throw EError(JVM, 21, c.tag, className);
        }
    }
}

void CJavaClass::ReadFields(Reader& in)
{
    std::uint16_t count = in.U16();
    if (count == 0) return;
    if (options.debugClassLoader)
        DebugMessage("ClassLoader: %d fields\n", count);
    fields.resize(count);
    std::uint16_t instanceSlot = 0, staticSlot = 0;
    for (Field& f : fields) {
        f.accessFlags = in.U16();
        f.nameIndex = in.U16();
        f.descriptorIndex = in.U16();
        f.attributeCount = in.U16();
        int index = static_cast<int>(&f - fields.data());
        FieldName(index);          // both must name Utf8 entries (JVM-7)
        FieldDescriptor(index);
        if (options.debugClassLoader)
            DebugMessage("ClassLoader: field: `%s' of type %s\n", FieldName(index).c_str(),
                         FieldDescriptor(index).c_str());
        for (int a = 0; a < f.attributeCount; ++a) {
            const std::string& name = ConstantText(in.U16());
            std::uint32_t length = in.U32();
            if (name == "ConstantValue") {
                f.constantValueIndex = in.U16();
            } else {
                if (options.debugClassLoader)
                    DebugMessage("ClassLoader: skipping unknown attribute `%s'\n", name.c_str());
                in.Skip(length);
            }
        }
        // Numbered once the attributes tell whether the field is a constant.
        if (!IsConstantField(index))
            f.slot = IsStaticField(index) ? staticSlot++ : instanceSlot++;
    }
}

void CJavaClass::ReadMethods(Reader& in)
{
    std::uint16_t count = in.U16();
    if (options.debugClassLoader)
        DebugMessage("ClassLoader: %d methods\n", count);
    methods.resize(count);
    for (Method& m : methods) {
        m.accessFlags = in.U16();
        m.nameIndex = in.U16();
        m.descriptorIndex = in.U16();
        std::uint16_t attributes = in.U16();
        int index = static_cast<int>(&m - methods.data());
        MethodName(index);         // both must name Utf8 entries (JVM-7)
        MethodDescriptor(index);
        if (options.debugClassLoader)
            DebugMessage("ClassLoader: method: `%s' of type %s\n", MethodName(index).c_str(),
                         MethodDescriptor(index).c_str());
        for (int a = 0; a < attributes; ++a) {
            const std::string& name = ConstantText(in.U16());
            std::uint32_t length = in.U32();
            if (name == "Code") {
                ReadCode(in, m);
            } else if (name == "Exceptions") {
                m.declaredExceptions.resize(in.U16());
                for (std::uint16_t& e : m.declaredExceptions) e = in.U16();
            } else {
                if (options.debugClassLoader)
                    DebugMessage("ClassLoader: skipping unknown attribute `%s'\n", name.c_str());
                in.Skip(length);
            }
        }
    }
}

void CJavaClass::ReadCode(Reader& in, Method& m)
{
    m.maxStack = in.U16();
    m.maxLocals = in.U16();
    in.Bytes(in.U32(), m.code);
    m.exceptions.resize(in.U16());
    for (RawHandler& h : m.exceptions) {
        h.startPc = in.U16();
        h.endPc = in.U16();
        h.handlerPc = in.U16();
        h.catchType = in.U16();
    }
    std::uint16_t attributes = in.U16();
    for (int a = 0; a < attributes; ++a) {
        const std::string& name = ConstantText(in.U16());
        std::uint32_t length = in.U32();
        if (name == "LocalVariableTable") {
            m.locals.resize(in.U16());
            for (LocalVariable& v : m.locals) {
                v.startPc = in.U16();
                v.length = in.U16();
                v.nameIndex = in.U16();
                v.descriptorIndex = in.U16();
                v.slot = in.U16();
            }
            m.hasLocalTable = true;
        } else if (name == "LineNumberTable") {
            m.lines.resize(in.U16());
            for (LineNumber& l : m.lines) {
                l.startPc = in.U16();
                l.line = in.U16();
            }
            std::stable_sort(m.lines.begin(), m.lines.end(),
                             [](const LineNumber& x, const LineNumber& y) { return x.line < y.line; });
        } else {
            if (options.debugClassLoader)
                DebugMessage("ClassLoader: skipping unknown Code attribute `%s' of length %d\n",
                             name.c_str(), static_cast<int>(length));
            in.Skip(length);
        }
    }
}

// ---- Names ----

const std::string& CJavaClass::SuperclassName() const
{
    return superClass == 0 ? kEmpty : ClassNameAt(superClass);
}

const std::string& CJavaClass::SourceFileName()
{
    if (sourceFileName.empty() && !classFilePath.empty()) {
        std::string path = classFilePath;
        // Only the file name counts: a folder may hold a '$' of its own.
        std::size_t nameStart = path.find_last_of("/\\");
        nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
        std::size_t dollar = path.rfind('$');
        if (dollar != std::string::npos && dollar >= nameStart)
            path = path.substr(0, dollar) + ".java";
        else if (path.size() >= 6 && path.compare(path.size() - 6, 6, ".class") == 0)
            path = path.substr(0, path.size() - 6) + ".java";
        sourceFileName = path;
    }
    return sourceFileName;
}

// ---- Constant pool ----

const CJavaClass::Constant& CJavaClass::Entry(int index, std::uint8_t tag) const
{
    if (index <= 0 || index >= static_cast<int>(constantPool.size()) ||
        constantPool[index].tag != tag)
        throw EError(JVM, 7);
    return constantPool[index];
}

std::uint8_t CJavaClass::ConstantTag(int index) const
{
    if (index <= 0 || index >= static_cast<int>(constantPool.size()))
        throw EError(JVM, 7);
    return constantPool[index].tag;
}

const std::string& CJavaClass::ConstantText(int index) const
{
    return Entry(index, cp::Utf8).text;
}

const std::string& CJavaClass::ClassNameAt(int index) const
{
    return ConstantText(Entry(index, cp::Class).a);
}

const std::string& CJavaClass::StringAt(int index) const
{
    return ConstantText(Entry(index, cp::String).a);
}

std::int32_t CJavaClass::IntegerAt(int index) const
{
    return static_cast<std::int32_t>(Entry(index, cp::Integer).high);
}

MemberRef CJavaClass::MemberRefAt(int index) const
{
    std::uint8_t tag = ConstantTag(index);
    if (tag != cp::Fieldref && tag != cp::Methodref && tag != cp::InterfaceMethodref)
        throw EError(JVM, 7);
    const Constant& ref = constantPool[index];
    const Constant& nameAndType = Entry(ref.b, cp::NameAndType);
    return {ClassNameAt(ref.a), ConstantText(nameAndType.a), ConstantText(nameAndType.b)};
}

// ---- Fields ----

const std::string& CJavaClass::FieldName(int i) const
{
    return ConstantText(fields.at(i).nameIndex);
}

const std::string& CJavaClass::FieldDescriptor(int i) const
{
    return ConstantText(fields.at(i).descriptorIndex);
}

// A constant's value lives in the class file and the compiler puts it into the code, so
// it needs no place at run time. Only a static final of primitive type with a
// ConstantValue is one: a final set by code (an instance final, `static final int X =
// f();`) is read and written with getfield/getstatic and needs its place.
bool CJavaClass::IsConstantField(int i) const
{
    const Field& f = fields.at(i);
    if (!(f.accessFlags & ACC_FINAL) || !(f.accessFlags & ACC_STATIC) || f.constantValueIndex == 0)
        return false;
    const std::string& d = FieldDescriptor(i);
    return d.empty() || (d[0] != 'L' && d[0] != '[');
}

int CJavaClass::FieldSize(int i) const
{
    const std::string& d = FieldDescriptor(i);
    return !d.empty() && (d[0] == 'J' || d[0] == 'D') ? 2 : 1;
}

int CJavaClass::FindField(const std::string& name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i) == name) return i;
    throw EError(JVM, 14, name);
}

int CJavaClass::InstanceFieldWords() const
{
    if (instanceFields.empty()) return 0;
    return instanceFields.back().wordOffset + instanceFields.back().size;
}

int CJavaClass::FieldWordOffset(const std::string& name, const std::string& fieldName,
                                const std::string& descriptor) const
{
    for (auto it = instanceFields.rbegin(); it != instanceFields.rend(); ++it)
        if (*it->name == fieldName && *it->descriptor == descriptor) return it->wordOffset;
    throw EError(JVM, 28, name, fieldName);
}

// ---- Methods ----

const std::string& CJavaClass::MethodName(int i) const
{
    return ConstantText(methods.at(i).nameIndex);
}

const std::string& CJavaClass::MethodDescriptor(int i) const
{
    return ConstantText(methods.at(i).descriptorIndex);
}

std::uint8_t CJavaClass::CodeByte(int i, int pc) const
{
    const std::vector<std::uint8_t>& code = methods.at(i).code;
    if (pc < 0 || pc >= static_cast<int>(code.size()))
        throw EError(JVM, 23);
    return code[pc];
}

ExceptionHandler CJavaClass::ExceptionEntry(int i, int k) const
{
    const RawHandler& h = methods.at(i).exceptions.at(k);
    return {h.startPc, h.endPc, h.handlerPc, h.catchType ? &ClassNameAt(h.catchType) : nullptr};
}

int CJavaClass::FindMethod(const std::string& name, const std::string& descriptor) const
{
    for (int i = 0; i < MethodCount(); ++i)
        if (MethodName(i) == name && MethodDescriptor(i) == descriptor) return i;
    throw EError(JVM, 14, name);
}

bool CJavaClass::HasMethod(const std::string& name, const std::string& descriptor) const
{
    for (int i = 0; i < MethodCount(); ++i)
        if (MethodName(i) == name && MethodDescriptor(i) == descriptor) return true;
    return false;
}

int CJavaClass::ParameterWords(int i) const
{
    const std::string& d = MethodDescriptor(i);
    const std::string& name = MethodName(i);
    auto bad = [&](std::size_t at) -> EError {
        return EError(JVM, 22, at < d.size() ? d[at] : ' ', name);
    };
    if (d.empty() || d[0] != '(') throw bad(0);
    int words = 0;
    std::size_t p = 1;
    // Skips one field type starting at p (a class name, or a primitive letter).
    auto skipClass = [&]() {
        std::size_t semicolon = d.find(';', p);
        if (semicolon == std::string::npos) throw bad(p);
        p = semicolon + 1;
    };
    while (true) {
        if (p >= d.size()) throw bad(p);
        char c = d[p];
        if (c == ')') break;
        switch (c) {
        case 'D': case 'J': words += 2; ++p; break;
        case 'B': case 'C': case 'F': case 'I': case 'S': case 'Z': words += 1; ++p; break;
        case 'L': skipClass(); words += 1; break;
        case '[':
            words += 1;
            while (p < d.size() && d[p] == '[') ++p;
            if (p >= d.size()) throw bad(p);
            if (d[p] == 'L') skipClass();
            else if (std::string_view("BCDFIJSZ").find(d[p]) != std::string_view::npos) ++p;
            else throw bad(p);
            break;
        default: throw bad(p);
        }
    }
    return words + (IsStaticMethod(i) ? 0 : 1);
}

void CJavaClass::ShiftLineTable(int i, int delta)
{
    for (LineNumber& l : methods.at(i).lines)
        if (l.startPc != 0) l.startPc = static_cast<std::uint16_t>(l.startPc + delta);
}

// ---- Tables ----

void CJavaClass::BuildTables(IClassProvider& provider)
{
    if (linked) return;
    // A class met again while its own superclasses are built extends itself.
    if (building) throw EError(JVM, 20, className);
    building = true;
    CJavaClass* super = nullptr;
    try {
        if (HasSuperclass()) {
            super = &provider.FindOrLoadClass(SuperclassName());
            super->BuildTables(provider);
        }
    } catch (...) {
        building = false;
        throw;
    }
    building = false;

    instanceFields.clear();
    int offset = 0;
    if (super) {
        instanceFields = super->instanceFields;
        offset = super->InstanceFieldWords();
    }
    for (int i = 0; i < FieldCount(); ++i) {
        if (IsStaticField(i) || IsConstantField(i)) continue;
        instanceFields.push_back({&className, &FieldName(i), &FieldDescriptor(i),
                                  fields[i].slot, static_cast<std::uint16_t>(offset),
                                  static_cast<std::uint16_t>(FieldSize(i))});
        offset += FieldSize(i);
    }

    methodTable.clear();
    auto special = [](const std::string& n) { return n == "<clinit>" || n == "<init>"; };
    if (super)
        for (const MethodTableEntry& e : super->methodTable)
            if (!special(*e.name)) methodTable.push_back(e);
    for (int i = 0; i < MethodCount(); ++i) {
        if (special(MethodName(i))) continue;
        MethodTableEntry own{&className, &MethodName(i), &MethodDescriptor(i), 0, 0, this,
                             static_cast<std::uint16_t>(i)};
        auto inherited = std::find_if(methodTable.begin(), methodTable.end(), [&](const auto& e) {
            return *e.name == MethodName(i) && *e.descriptor == MethodDescriptor(i);
        });
        if (inherited != methodTable.end())
            *inherited = own;
        else
            methodTable.push_back(own);
    }
    for (int i = 0; i < MethodCount(); ++i)
        if (special(MethodName(i)))
            methodTable.push_back({&className, &MethodName(i), &MethodDescriptor(i), 0, 0, this,
                                   static_cast<std::uint16_t>(i)});
    linked = true;
}

int CJavaClass::FindMethodTableEntry(const std::string& name, const std::string& descriptor) const
{
    for (int k = MethodTableCount() - 1; k >= 0; --k)
        if (*methodTable[k].name == name && *methodTable[k].descriptor == descriptor) return k;
    return -1;
}

void CJavaClass::ThrowNoLinkedMethod(const std::string& name) const
{
    throw EError(JVM, 31, className, name);
}

int CJavaClass::RecordOffset(const std::string& name, const std::string& descriptor) const
{
    int k = FindMethodTableEntry(name, descriptor);
    if (k < 0) ThrowNoLinkedMethod(name);
    return methodTable[k].recordOffset;
}

int CJavaClass::SlotOffset(const std::string& name, const std::string& descriptor) const
{
    int k = FindMethodTableEntry(name, descriptor);
    if (k < 0) ThrowNoLinkedMethod(name);
    return methodTable[k].slotOffset;
}

int CJavaClass::MethodTableIndex(const std::string& name, const std::string& descriptor) const
{
    int k = FindMethodTableEntry(name, descriptor);
    if (k < 0) ThrowNoLinkedMethod(name);
    return k;
}

bool CJavaClass::HasMethodTableEntry(const std::string& name, const std::string& descriptor) const
{
    return FindMethodTableEntry(name, descriptor) >= 0;
}

std::string CJavaClass::TypeName(const std::string& descriptor)
{
    std::string result, suffix;
    for (std::size_t p = 0; p < descriptor.size(); ++p) {
        char c = descriptor[p];
        switch (c) {
        case 'B': result += "byte"; break;
        case 'C': result += "char"; break;
        case 'D': result += "double"; break;
        case 'F': result += "float"; break;
        case 'I': result += "int"; break;
        case 'J': result += "long"; break;
        case 'S': result += "short"; break;
        case 'Z': result += "boolean"; break;
        case 'L': {
            std::size_t semicolon = descriptor.find(';', p);
            if (semicolon == std::string::npos) throw EError(JVM, 25, c);
            result += DottedNameOf(descriptor.substr(p + 1, semicolon - p - 1));
            p = semicolon;
            break;
        }
        case '[': suffix += "[]"; break;
        case '(': case ')': suffix += c; break;
        default: throw EError(JVM, 25, c);
        }
    }
    return result + suffix;
}

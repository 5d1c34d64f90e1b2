// CJavaClass: one Java class file in memory, with the two tables the linker derives from
// it (the method table, inherited entries included, and the instance field table).
//
// The reader accepts what the VOK machine can run: format 45.0 to 45.3, no interfaces,
// the constant pool tags of that format. Everything read from the file is checked
// against the file's own bounds: a short, corrupt or hostile file gives its catalogue
// error (JVM-7, JVM-17 to JVM-23, JVM-32), never an out-of-bounds read. Constant pool
// references are checked when they are used (JVM-7 for an index that is out of range or
// names an entry of the wrong kind).
//
// Names handed out (const std::string&) live in the constant pool and stay valid while
// the class is loaded. Lookups by name throw when nothing is found. Not thread-safe: one
// link uses its classes from one thread; the debugger reads them after the link.
#pragma once

#include "CObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CJavaClass;

// Finds a class by name, loading it when needed (the linker).
class IClassProvider {
public:
    virtual ~IClassProvider() = default;
    virtual CJavaClass& FindOrLoadClass(const std::string& className) = 0;
};

namespace cp {
enum Tag : std::uint8_t {
    None = 0, Utf8 = 1, Integer = 3, Float = 4, Long = 5, Double = 6, Class = 7,
    String = 8, Fieldref = 9, Methodref = 10, InterfaceMethodref = 11, NameAndType = 12,
};
}

constexpr std::uint16_t ACC_PUBLIC = 0x0001;
constexpr std::uint16_t ACC_PRIVATE = 0x0002;
constexpr std::uint16_t ACC_STATIC = 0x0008;
constexpr std::uint16_t ACC_FINAL = 0x0010;
constexpr std::uint16_t ACC_NATIVE = 0x0100;
constexpr std::uint16_t ACC_ABSTRACT = 0x0400;

// What the reader is told by its caller: with debugClassLoader, every step of a load is
// traced in the status list.
struct TClassLoadOptions {
    bool debugClassLoader = false;
};

// A field or method reference as the constant pool names it.
struct MemberRef {
    const std::string& className;
    const std::string& name;
    const std::string& descriptor;
};

struct ExceptionHandler {
    std::uint16_t startPc;
    std::uint16_t endPc;
    std::uint16_t handlerPc;
    const std::string* catchClass;   // nullptr when the handler catches everything
};

// A line that has code: its number, the image address of its first instruction and the
// method that holds it.
struct TCodeLine {
    int line;
    int pc;
    int method;
};

struct LineNumber {
    std::uint16_t startPc;
    std::uint16_t line;
};

struct LocalVariable {
    std::uint16_t startPc;
    std::uint16_t length;
    std::uint16_t nameIndex;
    std::uint16_t descriptorIndex;
    std::uint16_t slot;
};

// One method the class can be asked for, inherited ones included.
struct MethodTableEntry {
    const std::string* definingClassName;
    const std::string* name;
    const std::string* descriptor;
    std::uint16_t recordOffset = 0;   // image address of the 7-byte method record
    std::uint16_t slotOffset = 0;     // position of that record in the class record
    CJavaClass* definingClass = nullptr;
    std::uint16_t methodIndex = 0;    // index of the method in definingClass
};

// One instance field of the class or a superclass.
struct InstanceFieldEntry {
    const std::string* declaringClassName;
    const std::string* name;
    const std::string* descriptor;
    std::uint16_t slot;
    std::uint16_t wordOffset;   // in 16-bit words, from the object's first field
    std::uint16_t size;         // in words: 2 for long and double
};

class CJavaClass : public CObject {
public:
    // The largest image is 65535 bytes. A class file holds its code and strings plus
    // names, descriptors and debug tables, a few times that at most: 1 MB is far above
    // any class that could fit on the module and still small enough to read at once.
    static constexpr std::size_t kMaxClassFileSize = 1024 * 1024;

    CJavaClass(std::string className, std::string classPath, TClassLoadOptions options = {});
    ~CJavaClass() override;
    CJavaClass(const CJavaClass&) = delete;
    CJavaClass& operator=(const CJavaClass&) = delete;

    // Finds the class file along the class path and reads it. On failure everything
    // read is freed and the error is thrown on.
    void Load();
    // Reads a class file already in memory, as if found at filePath.
    void LoadFrom(const std::vector<std::uint8_t>& bytes, std::string filePath);
    void Unload();
    bool IsLoaded() const { return loaded; }
    // Builds the method table and the instance fields, once; the superclass is found
    // or loaded through the provider and built first.
    void BuildTables(IClassProvider& provider);
    bool IsLinked() const { return linked; }

    // Names
    const std::string& ClassName() const { return className; }
    const std::string& DottedName() const { return dottedName; }
    const std::string& ClassFilePath() const { return classFilePath; }
    // The name the class file itself declares (this_class); loaded classes only.
    const std::string& DeclaredName() const { return ClassNameAt(thisClass); }
    bool HasSuperclass() const { return superClass != 0; }
    // The superclass's internal name; "" for the root class.
    const std::string& SuperclassName() const;
    // Path of the source file: the SourceFile attribute's name in the class file's folder,
    // or, without one, the class file's path with ".java" from its last '$' or for its
    // ".class" ("" before a class file was opened).
    const std::string& SourceFileName();
    std::uint16_t AccessFlags() const { return accessFlags; }

    // Constant pool
    int ConstantPoolCount() const { return static_cast<int>(constantPool.size()); }
    std::uint8_t ConstantTag(int index) const;          // cp::None for an empty index
    const std::string& ConstantText(int index) const;   // a Utf8 entry
    const std::string& ClassNameAt(int index) const;    // a Class entry's name
    const std::string& StringAt(int index) const;       // a String entry's text
    std::int32_t IntegerAt(int index) const;
    MemberRef MemberRefAt(int index) const;             // Fieldref, Methodref, InterfaceMethodref
    // Description of an entry for listings and messages, cut to at most `size` characters.
    std::string DescribeConstant(int index, int size) const;

    // Fields (own, in class file order)
    int FieldCount() const { return static_cast<int>(fields.size()); }
    const std::string& FieldName(int i) const;
    const std::string& FieldDescriptor(int i) const;
    std::uint16_t FieldSlot(int i) const { return fields.at(i).slot; }
    void SetFieldSlot(int i, std::uint16_t slot) { fields.at(i).slot = slot; }
    std::uint16_t FieldAccessFlags(int i) const { return fields.at(i).accessFlags; }
    bool IsStaticField(int i) const { return (fields.at(i).accessFlags & ACC_STATIC) != 0; }
    bool IsConstantField(int i) const;
    int FieldSize(int i) const;
    std::uint16_t FieldConstantValue(int i) const { return fields.at(i).constantValueIndex; }
    // Index of the first own field with that name. Throws JVM-14.
    int FindField(const std::string& name) const;

    // Instance fields (after BuildTables)
    int InstanceFieldCount() const { return static_cast<int>(instanceFields.size()); }
    const InstanceFieldEntry& InstanceField(int k) const { return instanceFields.at(k); }
    // Words the instance fields take (a long or double counts two).
    int InstanceFieldWords() const;
    // Searched from the last entry. Throws JVM-28 with className and fieldName.
    int FieldWordOffset(const std::string& className, const std::string& fieldName,
                        const std::string& descriptor) const;

    // Methods (own, in class file order)
    int MethodCount() const { return static_cast<int>(methods.size()); }
    const std::string& MethodName(int i) const;
    const std::string& MethodDescriptor(int i) const;
    std::uint16_t MethodAccessFlags(int i) const { return methods.at(i).accessFlags; }
    int MaxLocals(int i) const { return methods.at(i).maxLocals; }
    int MaxStack(int i) const { return methods.at(i).maxStack; }
    int CodeLength(int i) const { return static_cast<int>(methods.at(i).code.size()); }
    // Throws JVM-23 when pc is not inside the code.
    std::uint8_t CodeByte(int i, int pc) const;
    const std::vector<std::uint8_t>& Code(int i) const { return methods.at(i).code; }
    int CodeOffset(int i) const { return methods.at(i).codeOffset; }
    void SetCodeOffset(int i, int address) { methods.at(i).codeOffset = address; }
    bool IsNativeMethod(int i) const { return (methods.at(i).accessFlags & ACC_NATIVE) != 0; }
    bool IsStaticMethod(int i) const { return (methods.at(i).accessFlags & ACC_STATIC) != 0; }
    bool IsAbstractMethod(int i) const { return (methods.at(i).accessFlags & ACC_ABSTRACT) != 0; }
    int ExceptionCount(int i) const { return static_cast<int>(methods.at(i).exceptions.size()); }
    ExceptionHandler ExceptionEntry(int i, int k) const;
    const std::vector<LineNumber>& LineNumbers(int i) const { return methods.at(i).lines; }
    const std::vector<LocalVariable>& LocalVariables(int i) const { return methods.at(i).locals; }
    bool HasLocalVariableTable(int i) const { return methods.at(i).hasLocalTable; }
    // Index of the first own method with that name and descriptor. Throws JVM-14.
    int FindMethod(const std::string& name, const std::string& descriptor) const;
    bool HasMethod(const std::string& name, const std::string& descriptor) const;
    // 16-bit words the arguments take, the object reference included for an instance
    // method. Throws JVM-22 for a malformed descriptor.
    int ParameterWords(int i) const;
    // Adds delta to every line entry's start_pc except those at 0.
    void ShiftLineTable(int i, int delta);

    // Method table (after BuildTables); the lookups search from the last entry and
    // throw JVM-31 with the class name and the method name.
    int MethodTableCount() const { return static_cast<int>(methodTable.size()); }
    const MethodTableEntry& MethodTableAt(int k) const { return methodTable.at(k); }
    void SetRecordOffset(int k, std::uint16_t offset) { methodTable.at(k).recordOffset = offset; }
    void SetSlotOffset(int k, std::uint16_t offset) { methodTable.at(k).slotOffset = offset; }
    int RecordOffset(const std::string& name, const std::string& descriptor) const;
    int SlotOffset(const std::string& name, const std::string& descriptor) const;
    int MethodTableIndex(const std::string& name, const std::string& descriptor) const;
    bool HasMethodTableEntry(const std::string& name, const std::string& descriptor) const;

    // Readable type of a field descriptor: "int", "byte[][]", "java.lang.String".
    // Throws JVM-25 for any other character, V included.
    static std::string TypeName(const std::string& descriptor);
    // A class's internal name with dots: "java/lang/String" gives "java.lang.String".
    static std::string DottedNameOf(std::string internalName);

    // The code walker. Lengths come from the bytecode table; the switches take their
    // tables, wide takes the instruction it widens. Throws JVM-23 when the instruction
    // does not fit inside the code.
    int InstructionLength(int i, int pc) const;
    // The opcode at pc; pc moves past the instruction. Throws JVM-23 past the code.
    std::uint8_t NextInstruction(int i, int& pc) const;
    // The listing line of the instruction at pc (true), or false with text empty when pc
    // is an operand byte of the instruction listed just before. Cut to `size` characters.
    bool ListInstruction(int i, int pc, std::string& text, int size);

    // Debug queries: lines and local variables
    // Line of image address pc in method i. Throws JVM-26 without line numbers.
    int LineForPc(int i, int pc) const;
    // How far on a breakable line may lie, and the line whose address is asked for.
    static constexpr int kBreakableLineReach = 100000;
    static constexpr int kLinePcReach = 1000;
    // Nearest line at or after `line` that has code, fewer than maxDistance lines on.
    // Throws IDE-20.
    TCodeLine NearestCodeLine(int line, int maxDistance) const;
    // Nearest line at or after `line` that has code. Throws IDE-20.
    int BreakableLine(int line) const;
    // Image address of the first instruction of that line; the method as output.
    int PcForLineInClass(int line, int& methodIndex) const;
    bool IsLocalLive(int i, int slot, int jPC) const;
    const std::string& LocalName(int i, int slot, int jPC) const;        // JVM-24, JVM-27
    const std::string& LocalDescriptor(int i, int slot, int jPC) const;  // JVM-24, JVM-27
    int CheckLocal(int i, int slot, int jPC) const;                      // JVM-24, JVM-27
    const std::string& LocalNameAnyPc(int i, int slot) const;            // JVM-24, JVM-27

private:
    struct Constant {
        std::uint8_t tag = cp::None;
        std::uint16_t a = 0;
        std::uint16_t b = 0;
        std::uint32_t high = 0;   // Integer and Float bits; Long and Double high word
        std::uint32_t low = 0;
        std::string text;         // Utf8
    };
    struct Field {
        std::uint16_t accessFlags = 0;
        std::uint16_t nameIndex = 0;
        std::uint16_t descriptorIndex = 0;
        std::uint16_t attributeCount = 0;
        std::uint16_t constantValueIndex = 0;
        std::uint16_t slot = 0;
    };
    struct RawHandler {
        std::uint16_t startPc, endPc, handlerPc, catchType;
    };
    struct Method {
        std::uint16_t accessFlags = 0;
        std::uint16_t nameIndex = 0;
        std::uint16_t descriptorIndex = 0;
        std::uint16_t maxStack = 0;
        std::uint16_t maxLocals = 0;
        std::vector<std::uint8_t> code;
        std::vector<RawHandler> exceptions;
        std::vector<LocalVariable> locals;
        bool hasLocalTable = false;
        std::vector<LineNumber> lines;   // sorted by line
        std::vector<std::uint16_t> declaredExceptions;
        int codeOffset = 0;
    };
    class Reader;

    void Read(Reader& in);
    void ReadConstantPool(Reader& in);
    void ReadFields(Reader& in);
    void ReadMethods(Reader& in);
    void ReadCode(Reader& in, Method& method);
    void ReadClassAttributes(Reader& in);
    void SetSourceFile(const std::string& declared);
    // The smallest line any method's line table names; 0 without line tables.
    int FirstLine() const;
    const Constant& Entry(int index, std::uint8_t tag) const;
    const LocalVariable& MatchLocal(int i, int slot, int jPC) const;
    int FindMethodTableEntry(const std::string& name, const std::string& descriptor) const;
    [[noreturn]] void ThrowNoLinkedMethod(const std::string& name) const;

    TClassLoadOptions options;
    bool loaded = false;
    std::string className;
    std::string dottedName;
    std::string classPath;
    std::string classFilePath;
    std::string sourceFileName;
    std::vector<Constant> constantPool;
    std::uint16_t accessFlags = 0;
    std::uint16_t thisClass = 0;
    std::uint16_t superClass = 0;
    std::vector<Field> fields;
    std::vector<Method> methods;
    // The instruction listing's state.
    int lastListedMethod = -1;
    int lastListedPc = -1;
    int operandBytesToSkip = 0;
    std::vector<MethodTableEntry> methodTable;
    std::vector<InstanceFieldEntry> instanceFields;
    bool linked = false;
    bool building = false;
};

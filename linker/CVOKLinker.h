// CVOKLinker: links one main class and every class it refers to into a VOK image, and
// answers the debugger's questions about that image afterwards.
//
// Link runs once. It finds classes along the class path (native folders separated by
// ";"), resolves their code, numbers the static slots, picks main, lays the image out,
// translates the code and writes the image in memory; with debugVOKFile set it also
// writes vok.out, vok.hex and vok.bin into the listing folder (the current directory by
// default), each file whole or not at all. What it traces and writes besides the image
// its caller says in TLinkOptions. Every failure is an EError, never a return
// value; after one the linker holds no image and the caller discards it.
//
// The image never holds a value that does not fit its field: a class the image would
// name but resolution never loaded (one named only by instanceof) gives IDE-19, a count
// or size too large for its byte LNK-5, a static access to a field without a static slot
// JVM-28, a handler outside its method's code JVM-23.
//
// After a successful link the linker only reads, with one exception: FindOrLoadClass
// still loads unknown classes. Such late classes take no part in the image, and the
// queries on image addresses ignore them. The linker owns its classes: references it
// hands out live as long as it does. One thread at a time; CurrentLinker() (the linker
// constructed last, none once that one is destroyed) may be read from any thread.
#pragma once

#include "CJavaClass.h"
#include "CObject.h"
#include "VokMemoryLayout.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class OutputFile;

// What a link is told by its caller (the diagnostic flags of the options, by their
// stored names). The traces go to the status list.
struct TLinkOptions {
    bool debugLinker = false;           // trace the passes and the classes
    bool debugClassLoader = false;      // trace the reading of each class file
    bool debugLineTranslate = false;    // trace each address translated to a line
    bool debugVOKFile = false;          // write the listings vok.out, vok.hex, vok.bin
    bool debugJVM2 = false;             // the listing's opcode tables by VOK index
    bool debugZeroStackOffset = false;  // stack base 0 in the image
    bool debugLMNative = false;         // the alternative native table
};

// One distinct string constant of the program, numbered in order of first use.
struct StringEntry {
    int objectOffset = 0;           // image address of the string object
    const std::string* text = nullptr;
    const CJavaClass* owner = nullptr;   // the class whose code used the text first
    int constantIndex = 0;          // the String entry in that class
    int number = 0;
};

struct StaticSlot {
    CJavaClass* owner;
    int fieldIndex;
};

// A method record's method: the class that defines it and its index there.
struct LinkedMethod {
    CJavaClass* definingClass;
    int methodIndex;
};

class CVOKLinker : public CObject, public IClassProvider {
public:
    static constexpr int kMaxClasses = 255;
    static constexpr int kMaxStaticSlots = 128;   // 127 usable: the 128th gives IDE-41
    static constexpr int kMaxStrings = 128;       // 127 usable
    static constexpr int kMaxImageSize = 65535;
    // The standard module: 32 KB of memory holding the image from address 0, the static
    // fields at the top, and the stack and heap between them.
    static constexpr int kModuleMemory = VokMemory::kModuleMemory;
    // What a program needs of stack and heap to start at all: its first frame and the
    // reserve the module keeps for raising OutOfMemoryError.
    static constexpr int kMinimumStackAndHeap = 512;

    // listingFolder: where the listings go; empty means the current directory.
    explicit CVOKLinker(std::string listingFolder = {}, TLinkOptions options = {});
    ~CVOKLinker() override;
    CVOKLinker(const CVOKLinker&) = delete;
    CVOKLinker& operator=(const CVOKLinker&) = delete;

    // mainClassName: internal name with slashes, no ".class". Once per linker.
    void Link(const std::string& mainClassName, const std::string& classPath);

    // Classes by exact name; loading appends. LoadClass throws the reader's errors and
    // LNK-1 for a 256th class; ClassIndex throws LNK-3 for a class it cannot load.
    CJavaClass& FindOrLoadClass(const std::string& className) override;
    CJavaClass& LoadClass(const std::string& className);
    int ClassIndex(const std::string& className);

    // The image: valid after a successful Link. The download may change byte 0.
    std::span<std::uint8_t> ImageBytes() { return {image.data(), image.size()}; }
    std::span<const std::uint8_t> ImageBytes() const { return {image.data(), image.size()}; }
    int ImageSize() const { return static_cast<int>(image.size()); }

    // Layout results
    int ClassOffset(const CJavaClass& c) const;                  // IDE-19
    int StringNumber(const CJavaClass& c, int constantIndex) const;   // IDE-30
    int StringCount() const { return static_cast<int>(strings.size()); }
    const StringEntry& StringAt(int number) const;
    int StringTableOffset() const { return stringTableOffset; }
    int ClinitCount() const { return clinitCount; }

    // Debug queries on image addresses and source lines
    // Source file of the class whose code holds pc; its line and the method-relative
    // Java pc as outputs. IDE-16 when no code lies at or below pc; JVM-26.
    const std::string& TranslatePc(int pc, int& line, int& jPC) const;
    // Image addresses of the handlers of pc's method whose range covers pc: where an
    // exception thrown there (or in a call made there) is caught in that method. IDE-16.
    std::vector<int> HandlersCovering(int pc) const;
    int FindBreakableLine(const std::string& sourcePath, int line) const;   // IDE-19, IDE-20
    int PcForLine(const std::string& sourcePath, int line) const;           // IDE-19, IDE-20
    CJavaClass& ClassAtOffset(int address) const;                            // IDE-29
    LinkedMethod MethodAtRecordOffset(int address) const;                    // IDE-15
    // The image addresses of a laid-out method's code, the static-initializer calls in
    // front of main included: [first, second). Empty for a native method.
    std::pair<int, int> MethodCode(const CJavaClass& c, int method) const;

    // Figures and tables
    int StaticFieldCount() const { return static_cast<int>(staticFields.size()); }
    StaticSlot StaticField(int slot) const;
    int StackBase() const { return stackBase; }
    int CodeSize() const { return codeSize; }
    int StringsSize() const { return stringsSize; }
    int StaticSize() const { return staticSize; }
    // Bytes between the stack base and the statics on the standard module; negative
    // when image and statics overlap.
    int StackAndHeapRoom() const;
    // Bytes by which image and statics leave less than kMinimumStackAndHeap on the
    // standard module; 0 when the program fits.
    int MemoryShortfall() const;
    int ClassCount() const { return static_cast<int>(classes.size()); }
    CJavaClass& ClassAt(int i) const;
    int ClassCodeSize(int i) const;
    int ClassStringsSize(int i) const;
    const std::string& ListingFolder() const { return listingFolder; }

private:
    struct ClassLayout {
        bool resolved = false;
        int offset = 0;        // image address of the class record
        int codeSize = 0;      // record, code and exception tables
        int stringsSize = 0;   // string objects the class brought in
    };

    void RunLink(const std::string& mainClassName, const std::string& classPath);
    void Discard() noexcept;
    // Linking pass (CVOKLinker.cpp)
    void LinkingPass();
    void ResolveClasses();
    void ResolveClass(int index);
    void ResolveMethod(CJavaClass& c, int method);
    void NoteString(CJavaClass& c, int method, int pc, int constantIndex);
    CJavaClass& LoadReferenced(const std::string& className);
    void AssignStaticSlots(int firstClass);
    void CountStaticInitializers();
    void SelectMainMethod();

    // Layout and translation (Layout.cpp)
    void ComputeOffsets();
    void LayOutStrings(std::int64_t address);
    void TranslateMethodCode(CJavaClass& c, int method);
    void TranslateInstruction(CJavaClass& c, int method, int pc, std::uint8_t op,
                              const std::string& text);
    void TranslateSwitch(CJavaClass& c, int method, int pc, std::uint8_t op, const std::string& text);
    CJavaClass& LaidOutClass(const std::string& className) const;
    bool TakesStaticSlot(const CJavaClass& c, int field) const;
    // Bytes of static-initializer calls in front of a method's code (methods named main).
    int CallBytes(const CJavaClass& c, int method) const;
    static int HandlerCount(const CJavaClass& c, int method);
    static int CodeBytes(const CJavaClass& c, int method);
    TCodeLine NearestCodeLine(const std::string& sourcePath, int line, int maxDistance) const;
    LinkedMethod MethodHoldingPc(int pc) const;   // IDE-16

    // Output pass (ImageWriter.cpp)
    void OutputPass();
    void WriteHeader();
    void WriteHeaderWord(int value, const char* hiFormat, const char* loFormat);
    void WriteClassRecord(int index);
    void WriteMethodRecord(const MethodTableEntry& entry);
    void WriteCode(int index);
    void WriteExceptionTable(CJavaClass& c, int method);
    void WriteStrings();
    void WriteNativeListing();
    void WriteOpcodeListings();
    void WriteListingFiles();
    void EmitByte(int value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void EmitWord(int value, const char* hiFormat, const char* loFormat);
    void ListingText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string ListingPath(const char* name) const;

    std::string listingFolder;
    TLinkOptions options;
    CJavaClass* mainClass = nullptr;
    std::string classPath;
    std::vector<std::unique_ptr<CJavaClass>> classes;   // load order
    std::vector<ClassLayout> layouts;                    // one per class
    std::unordered_map<std::string, int> classIndexByName;
    int laidOutCount = 0;   // classes[0, laidOutCount) take part in the image
    bool linkStarted = false;

    std::vector<StaticSlot> staticFields;
    int clinitCount = 0;
    std::vector<int> clinitOffsets;

    std::unordered_set<std::string_view> resolvedStrings;   // texts live in the classes
    std::vector<StringEntry> strings;
    std::unordered_map<std::string_view, int> stringNumbers;
    int stringTableOffset = 0;

    std::vector<std::uint8_t> image;
    int imageSize = 0;      // the layout's figure; image.size() once the link succeeded
    int writePosition = 0;
    int stackBase = 0;
    int codeSize = 0;
    int stringsSize = 0;
    int staticSize = 0;

    std::unique_ptr<OutputFile> listingFile;   // vok.out while the image is written
    std::string listingLine;                   // scratch for EmitByte
};

// The linker constructed last; nullptr once it is destroyed.
CVOKLinker* CurrentLinker();

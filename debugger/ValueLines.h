// The lines of values under a tree line: primitive values, null references, objects,
// arrays and strings, read from the module's memory through the heap cache, with the
// object and array nodes that open into fields and elements.
//
// A value line's text is "<type> <name> = <value>"; the key (text before "=") is what
// keeps an opened line open across a refresh. Values of int and short are shown signed,
// as the program sees them; the hexadecimal and the two characters show the raw word.
// Reads may throw the memory interface's errors; a descriptor the debugger cannot show
// is IDE-18, a reference to no class IDE-29, a String class without its fields JVM-14.
// Arrays list at most 300 elements; strings at most 256 characters, and a string line
// is cut at 199 characters. One thread at a time.
#pragma once

#include "TDebugLine.h"

#include <string>

class CJavaClass;
class CVOKLinker;
class TJVMHeap;

// What the nodes read through: the program's linker and the module's memory. Both must
// outlive every line that was made with them.
struct TDebugContext {
    const CVOKLinker& linker;
    TJVMHeap& heap;
};

constexpr int kMaxArrayElements = 300;
constexpr int kMaxStringChars = 256;
constexpr int kMaxStringLine = 199;

// True for the 32-bit types (long, double), whose value takes the word after it too.
bool IsWideDescriptor(const std::string& descriptor);

// Adds the line of one value as the last child of parent. element: an array element
// (name is its "[i]" label and no type is shown). second: the word after the value,
// used only by the wide types.
void AddValueLine(TDebugContext& context, TDebugLine& parent, int value, bool element,
                  const std::string& descriptor, const std::string& name, int second);
// Adds the value at a memory address (its second word read only for the wide types).
void AddMemoryValueLine(TDebugContext& context, TDebugLine& parent, int address,
                        const std::string& descriptor, const std::string& name);
// The element lines of the array at address; elementDescriptor without the "[".
void AddArrayElements(TDebugContext& context, TDebugLine& parent, int address,
                      const std::string& elementDescriptor);
// The characters of a char array (at most length, the array's count and 256); bytes
// below 32 or from 128 on show as ".".
std::string StringText(TJVMHeap& heap, int charArray, int length);

// An object's fields; address is that of its first field (the object's own + 2).
class TDebugObject : public TDebugNode {
public:
    TDebugObject(TDebugContext& context, const CJavaClass& objectClass, int fieldAddress)
        : context(context), objectClass(objectClass), address(fieldAddress) {}
    void Expand(TDebugLine& line) override;
    int FieldAddress() const { return address; }

private:
    TDebugContext& context;
    const CJavaClass& objectClass;
    int address;
};

// An array's elements.
class TDebugArray : public TDebugNode {
public:
    TDebugArray(TDebugContext& context, std::string descriptor, int address)
        : context(context), descriptor(std::move(descriptor)), address(address) {}
    void Expand(TDebugLine& line) override;
    int Address() const { return address; }

private:
    TDebugContext& context;
    std::string descriptor;   // the array's own, "[I"
    int address;
};

#include "ValueLines.h"

#include "CVOKLinker.h"
#include "EError.h"
#include "FormatText.h"
#include "TJVMHeap.h"
#include "VokMemoryLayout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace {

char Shown(int c)
{
    return c >= 32 && c <= 127 ? static_cast<char>(c) : '.';
}

// The module stores a double in two words. We read the pair as the bits of an IEEE
// single (high word first): the module's arithmetic is 16-bit, and a 32-bit pattern is
// what fits; a value that was never a float shows as a number nonetheless.
std::uint32_t WideBits(int high, int low)
{
    return static_cast<std::uint32_t>(high & 0xFFFF) << 16 | static_cast<std::uint32_t>(low & 0xFFFF);
}

double WideReal(int high, int low)
{
    return std::bit_cast<float>(WideBits(high, low));
}

std::int32_t WideInteger(int high, int low)
{
    return static_cast<std::int32_t>(WideBits(high, low));
}

// type: the text shown (empty for an element); isString: the declared type is String.
void AddObjectLine(TDebugContext& context, TDebugLine& parent, int address, const std::string& type,
                   const std::string& name, bool isString)
{
    const CJavaClass& objectClass = context.linker.ClassAtOffset(context.heap.WordAt(address + VokMemory::kClassAt));
    if (isString) {
        auto field = [&](const char* fieldName) {
            return context.heap.WordAt(VokMemory::FieldAt(address, objectClass.FieldSlot(objectClass.FindField(fieldName))));
        };
        const int length = field("length");
        const int chars = field("value");
        std::string text = type + " " + name + " = \"" + StringText(context.heap, chars, length) + "\"" +
                           FormatText(" (0x%4.4X)", chars);
        if (text.size() > static_cast<std::size_t>(kMaxStringLine))
            text = text.substr(0, kMaxStringLine) + " ...\"";
        parent.Add(std::move(text), TTypeImage::String);
        return;
    }
    // The class the object has at run time, which may be a subclass of the declared one.
    TDebugLine& line = parent.Add(type + " " + name + " = " + objectClass.DottedName(), TTypeImage::Object);
    line.Attach(std::make_unique<TDebugObject>(context, objectClass, VokMemory::FieldAt(address, 0)),
                objectClass.InstanceFieldCount() > 0);
    if (name == "this")
        line.OpenLine();
}

} // namespace

bool IsWideDescriptor(const std::string& descriptor)
{
    return !descriptor.empty() && (descriptor[0] == 'J' || descriptor[0] == 'D');
}

void AddValueLine(TDebugContext& context, TDebugLine& parent, int value, bool element,
                  const std::string& descriptor, const std::string& name, int second)
{
    const char kind = descriptor.empty() ? '?' : descriptor[0];
    if (std::string_view("BCISJDZL[").find(kind) == std::string_view::npos)
        throw EError(IDE, 18, descriptor);
    const std::string type = element ? std::string() : CJavaClass::TypeName(descriptor);
    const char* t = type.c_str();
    const char* n = name.c_str();
    switch (kind) {
    case 'B': {
        // A byte is 8 bits, signed, whatever the word or the element around it holds.
        const int bits = value & 0xFF;
        parent.Add(FormatText("%s %s = %d 0x%2.2X '%c'", t, n, static_cast<std::int8_t>(bits), bits, Shown(bits)),
                   TTypeImage::Value);
        return;
    }
    case 'C': {
        // Chars are 8 bits on the module: the code 0 to 255 and the character.
        const int code = value & 0xFF;
        parent.Add(FormatText("%s %s = %d 0x%2.2X '%c'", t, n, code, code, Shown(code)), TTypeImage::Value);
        return;
    }
    case 'I':
    case 'S': {
        // Shown signed, as the 16-bit program sees it; the hexadecimal keeps the raw word.
        const int word = value & 0xFFFF;
        parent.Add(FormatText("%s %s = %d 0x%4.4X '%c%c'", t, n, static_cast<std::int16_t>(word), word,
                              Shown(word >> 8), Shown(word & 0xFF)),
                   TTypeImage::Value);
        return;
    }
    case 'J':
        parent.Add(FormatText("%s %s = %d", t, n, WideInteger(value, second)), TTypeImage::Value);
        return;
    case 'D':
        parent.Add(FormatText("%s %s = %f", t, n, WideReal(value, second)), TTypeImage::Value);
        return;
    case 'Z':
        parent.Add(FormatText("%s %s = %s", t, n, value != 0 ? "true" : "false"), TTypeImage::Value);
        return;
    default:
        break;
    }
    if (value == 0) {
        parent.Add(FormatText("%s %s = null", t, n), kind == 'L' ? TTypeImage::Object : TTypeImage::Array);
        return;
    }
    if (kind == 'L') {
        // The declared type decides what a string is, as the field or variable says.
        AddObjectLine(context, parent, value, type, name, CJavaClass::TypeName(descriptor) == "java.lang.String");
        return;
    }
    const int length = context.heap.WordAt(value + VokMemory::kCountAt);
    TDebugLine& line = parent.Add(FormatText("%s %s = [%d]", t, n, length), TTypeImage::Array);
    line.Attach(std::make_unique<TDebugArray>(context, descriptor, value), true);
}

void AddMemoryValueLine(TDebugContext& context, TDebugLine& parent, int address,
                        const std::string& descriptor, const std::string& name)
{
    const int value = context.heap.WordAt(address);
    const int second = IsWideDescriptor(descriptor) ? context.heap.WordAt(address + 2) : 0;
    AddValueLine(context, parent, value, false, descriptor, name, second);
}

void AddArrayElements(TDebugContext& context, TDebugLine& parent, int address,
                      const std::string& elementDescriptor)
{
    TJVMHeap& heap = context.heap;
    const int count = heap.WordAt(address + VokMemory::kCountAt);
    // char, byte and boolean elements take a byte each, signed; the others a word.
    const bool bytes =
        !elementDescriptor.empty() && std::string_view("CBZ").find(elementDescriptor[0]) != std::string_view::npos;
    const bool wide = IsWideDescriptor(elementDescriptor);
    for (int i = 0; i < std::min(count, kMaxArrayElements); ++i) {
        const int element = address + VokMemory::kElementsAt + (bytes ? i : 2 * i);
        const int value = bytes ? static_cast<std::int8_t>(heap.ByteAt(element)) : heap.WordAt(element);
        const int second = wide ? heap.WordAt(element + 2) : 0;
        AddValueLine(context, parent, value, true, elementDescriptor, FormatText("[%d]", i), second);
    }
    if (count > kMaxArrayElements)
        parent.Add(FormatText("Elements %d to %d not shown", kMaxArrayElements, count - 1),
                   TTypeImage::ElementsNotShown);
}

std::string StringText(TJVMHeap& heap, int charArray, int length)
{
    const int count = std::min({length, heap.WordAt(charArray + VokMemory::kCountAt), kMaxStringChars});
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int c = heap.ByteAt(charArray + VokMemory::kElementsAt + i);
        text += c >= 32 && c < 128 ? static_cast<char>(c) : '.';
    }
    return text;
}

void TDebugObject::Expand(TDebugLine& line)
{
    for (int k = 0; k < objectClass.InstanceFieldCount(); ++k) {
        const InstanceFieldEntry& field = objectClass.InstanceField(k);
        AddMemoryValueLine(context, line, address + 2 * field.wordOffset, *field.descriptor, *field.name);
    }
}

void TDebugArray::Expand(TDebugLine& line)
{
    AddArrayElements(context, line, address, descriptor.substr(1));
}

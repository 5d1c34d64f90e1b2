// CVOKLinker: the output pass. Writes the image byte by byte in the order the layout
// planned, with an annotated listing line per byte when debugVOKFile is set, then the
// hexadecimal dump and the raw image beside the listing.
#include "CVOKLinker.h"

#include "Bytecode.h"
#include "EError.h"
#include "FormatText.h"
#include "NativeTable.h"
#include "OutputFile.h"
#include "Status.h"
#include "VokImageFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kListingLineLimit = 1000;

// A value that does not fit its byte of the image would corrupt it: refuse the link.
int FitByte(int value)
{
    if (value < 0 || value > 255) throw EError(LNK, 5);
    return value;
}

} // namespace

// ---- Bytes and listing lines ----

void CVOKLinker::EmitByte(int value, const char* format, ...)
{
    if (writePosition >= imageSize) throw EError(IDE, 27);
    image[writePosition] = static_cast<std::uint8_t>(value);
    if (listingFile) {
        char text[kListingLineLimit + 1];
        va_list args;
        va_start(args, format);
        const int full = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // A cut line keeps its line end, so the next byte's line does not run into it.
        const std::size_t formatLength = std::strlen(format);
        if (full > kListingLineLimit && formatLength > 0 && format[formatLength - 1] == '\n')
            text[kListingLineLimit - 1] = '\n';
        listingLine = std::to_string(writePosition);
        listingLine += ':';
        listingLine += text;
        listingFile->Write(listingLine);
    }
    ++writePosition;
}

void CVOKLinker::EmitWord(int value, const char* hiFormat, const char* loFormat)
{
    const int hi = (value >> 8) & 0xFF, lo = value & 0xFF;
    EmitByte(hi, hiFormat, hi, hi);
    EmitByte(lo, loFormat, lo, lo);
}

void CVOKLinker::ListingText(const char* format, ...)
{
    if (!listingFile) return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextList(format, args);
    va_end(args);
    if (!text.empty()) listingFile->Write(text);
}

std::string CVOKLinker::ListingPath(const char* name) const
{
    if (listingFolder.empty()) return name;
    return listingFolder + (listingFolder.back() == '/' ? "" : "/") + name;
}

// ---- The pass ----

void CVOKLinker::OutputPass()
{
    if (options.debugLinker) DebugMessage("Linker: output pass.");
    if (options.debugVOKFile) listingFile = std::make_unique<OutputFile>(ListingPath("vok.out"));
    WriteHeader();
    for (int i = 0; i < laidOutCount; ++i) WriteClassRecord(i);
    for (int i = 0; i < laidOutCount; ++i) WriteCode(i);
    codeSize = writePosition;
    WriteStrings();
    stringsSize = writePosition - codeSize;
    // The layout and this pass must agree byte for byte, or the addresses are wrong.
    if (writePosition != imageSize) throw EError(IDE, 48);

    image[VokImage::kPagesAt] = VokImage::PagesByte(imageSize);

    if (listingFile) {
        WriteNativeListing();
        WriteOpcodeListings();
    }
    if (options.debugVOKFile) WriteListingFiles();
}

void CVOKLinker::WriteHeader()
{
    // The header's fields in their order (VokImageFormat.h gives their offsets).
    EmitByte(VokImage::kRunMark, "\tdw\t%d\t; Placeholder for run/debug.\n", VokImage::kRunMark);
    EmitByte(0, "\tdw\t$0\t; Placeholder for the length.\n");
    EmitByte(VokImage::kVersion, "\tdw\t$%X\t; Version: %d.%d\n", VokImage::kVersion, 0, 1);
    EmitByte(2 * StaticFieldCount(), "\tdw\t%d\t; Number of static fields = %d\n",
             2 * StaticFieldCount(), StaticFieldCount());

    const MethodTableEntry& main = mainClass->MethodTableAt(mainClass->MethodTableIndex("main", "()V"));
    if (!main.definingClass->IsStaticMethod(main.methodIndex)) throw EError(LNK, 2);
    EmitWord(main.recordOffset, "\tdw\t%d\t; `main' method: Offset hi = %d\n",
             "\tdw\t%d\t;                       lo = %d\n");
    EmitWord(ClassOffset(LaidOutClass("java/lang/Object")),
             "\tdw\t%d\t; java.lang.Object class: Offset hi = %d\n",
             "\tdw\t%d\t;                                lo = %d\n");
    EmitWord(strings.empty() ? 0 : ClassOffset(LaidOutClass("java/lang/String")),
             "\tdw\t%d\t; java.lang.String class: Offset hi = %d\n",
             "\tdw\t%d\t;                                lo = %d\n");
    EmitWord(LaidOutClass("java/lang/Throwable").RecordOffset("throwVMException", "(I)V"),
             "\tdw\t%d\t; Throwable.throwVMException method: Offset hi = %d\n",
             "\tdw\t%d\t;                                           lo = %d\n");
    EmitWord(stringTableOffset, "\tdw\t%d\t; String table offset hi = %d\n",
             "\tdw\t%d\t;                     lo = %d\n");
    EmitWord(0, "\tdw\t%d\t; Callback method offset hi = %d\n",
             "\tdw\t%d\t;                        lo = %d\n");
    EmitWord(ClassOffset(LaidOutClass("java/lang/OutOfMemoryError")),
             "\tdw\t%d\t; java.lang.OutOfMemoryError class: Offset hi = %d\n",
             "\tdw\t%d\t;                                          lo = %d\n");
    EmitWord(stackBase, "\tdw\t%d\t; Stack base hi = %d\n", "\tdw\t%d\t;            lo = %d\n");
}

void CVOKLinker::WriteClassRecord(int index)
{
    CJavaClass& c = *classes[index];
    ListingText("\n; (%d) Class = `%s'\n", layouts[index].offset, c.ClassName().c_str());
    const int super = c.HasSuperclass() ? ClassOffset(LaidOutClass(c.SuperclassName())) : VokImage::kNoSuperclass;
    EmitWord(super, "\tdw\t%d\t; Superclass offset hi = %d\n", "\tdw\t%d\t; Superclass offset lo = %d\n");
    // Twice the words the fields take: a long or double field counts two.
    const int fieldBytes = FitByte(2 * c.InstanceFieldWords());
    EmitByte(fieldBytes, "\tdw\t%d\t; Number of (non-final, non-static) fields = %d\n", fieldBytes,
             c.InstanceFieldCount());
    for (int k = 0; k < c.MethodTableCount(); ++k) {
        const MethodTableEntry& entry = c.MethodTableAt(k);
        ListingText("; Method = `%s'\n", entry.name->c_str());
        WriteMethodRecord(entry);
    }
}

void CVOKLinker::WriteMethodRecord(const MethodTableEntry& entry)
{
    const CJavaClass& d = *entry.definingClass;
    const int m = entry.methodIndex;
    const bool native = d.IsNativeMethod(m);
    const int handlers = HandlerCount(d, m);
    const int parameterWords = d.ParameterWords(m);
    // The top bit of the first byte says "exception table present".
    if (2 * parameterWords >= VokImage::kHasHandlers) throw EError(LNK, 5);
    const int first = 2 * parameterWords + (handlers > 0 ? VokImage::kHasHandlers : 0);
    if (handlers > 0)
        EmitByte(first, "\tdw\t%d\t; Number of parameters = %d (exception table present)\n", first,
                 parameterWords);
    else
        EmitByte(first, "\tdw\t%d\t; Number of parameters = %d\n", first, parameterWords);
    // Native and abstract methods have no frame of their own to describe.
    const int localWords = native || d.IsAbstractMethod(m) ? 0 : d.MaxLocals(m) - parameterWords;
    const int locals = FitByte(2 * localWords);
    EmitByte(locals, "\tdw\t%d\t; Number of locals = %d\n", locals, localWords);
    const int flags = native ? VokImage::kNativeFlag : 0;
    EmitByte(flags, "\tdw\t%d\t; Flags hi = %d\n", flags, flags);
    const int offset = native ? NativeMethodNumber(d.ClassName(), d.MethodName(m), NativeTable(options.debugLMNative)) : d.CodeOffset(m);
    EmitWord(offset, "\tdw\t%d\t; Offset hi = %d\n", "\tdw\t%d\t; Offset lo = %d\n");
    if (handlers > 0)
        EmitWord(d.CodeOffset(m) + d.CodeLength(m) + CallBytes(d, m),
                 "\tdw\t%d\t; Exception table offset hi = %d\n",
                 "\tdw\t%d\t; Exception table offset lo = %d\n");
    else
        EmitWord(0, "\tdw\t%d\t; Empty exception table hi = %d\n", "\tdw\t%d\t; Empty exception table lo = %d\n");
}

void CVOKLinker::WriteCode(int index)
{
    CJavaClass& c = *classes[index];
    ListingText("\n; Class = `%s'\n", c.ClassName().c_str());
    for (int m = 0; m < c.MethodCount(); ++m) {
        ListingText("; (%d) Method %s /* %s */\n", c.CodeOffset(m), c.MethodName(m).c_str(),
                    c.MethodDescriptor(m).c_str());
        if (c.IsNativeMethod(m)) {
            ListingText(";      Native\n");
            continue;
        }
        TranslateMethodCode(c, m);
        if (HandlerCount(c, m) > 0) WriteExceptionTable(c, m);
    }
}

void CVOKLinker::WriteExceptionTable(CJavaClass& c, int m)
{
    const int count = FitByte(HandlerCount(c, m));
    EmitByte(count, "\tdw\t%d\t; Number of exception handlers = %d\n", count, count);
    const int base = c.CodeOffset(m) + CallBytes(c, m);
    for (int k = 0; k < count; ++k) {
        ExceptionHandler h = c.ExceptionEntry(m, k);
        // A handler without a catch type catches everything: Throwable.
        const int catchClass =
            ClassOffset(LaidOutClass(h.catchClass ? *h.catchClass : std::string("java/lang/Throwable")));
        EmitWord(base + h.startPc + 1, "\tdw\t%d\t; start_pc hi = %d\n", "\tdw\t%d\t; start_pc lo = %d\n");
        EmitWord(base + h.endPc + 1, "\tdw\t%d\t; end_pc hi = %d\n", "\tdw\t%d\t; end_pc lo = %d\n");
        EmitWord(catchClass, "\tdw\t%d\t; catchType offset hi = %d\n", "\tdw\t%d\t; catchType offset lo = %d\n");
        EmitWord(base + h.handlerPc, "\tdw\t%d\t; handler_pc hi = %d\n", "\tdw\t%d\t; handler_pc lo = %d\n");
    }
}

void CVOKLinker::WriteStrings()
{
    ListingText("\n; String index table.\n");
    for (const StringEntry& s : strings)
        EmitWord(s.objectOffset, "\tdw\t%d\t; String offset hi = %d\n", "\tdw\t%d\t;               lo = %d\n");
    ListingText("\n; String data table.\n");
    if (!strings.empty()) {
        const int stringClass = ClassOffset(LaidOutClass("java/lang/String"));
        const int objectClass = ClassOffset(LaidOutClass("java/lang/Object"));
        for (const StringEntry& s : strings) {
            if (writePosition != s.objectOffset) throw EError(IDE, 48);
            const int length = static_cast<int>(s.text->size());
            EmitWord(stringClass, "\tdw\t%d\t; String class hi = %d\n", "\tdw\t%d\t;              lo = %d\n");
            EmitWord(length, "\tdw\t%d\t; String length hi = %d\n", "\tdw\t%d\t;               lo = %d\n");
            // The character array follows the pointer: its own address + 2.
            EmitWord(writePosition + 2, "\tdw\t%d\t; Pointer hi = %d\n", "\tdw\t%d\t;         lo = %d\n");
            EmitWord(objectClass, "\tdw\t%d\t; Object class hi = %d\n", "\tdw\t%d\t;              lo = %d\n");
            EmitWord(length, "\tdw\t%d\t; String length hi = %d\n", "\tdw\t%d\t;               lo = %d\n");
            ListingText("String Data: \"%s\"\n", s.text->c_str());
            for (unsigned char ch : *s.text) EmitByte(ch, "%c", ch);
            ListingText("\n");
        }
    }
    ListingText("\n\n");
}

// ---- Listings ----

void CVOKLinker::WriteNativeListing()
{
    ListingText(";\n; Native method dispatch table.\n;\n");
    std::span<const NativeEntry> table = NativeTable(options.debugLMNative);
    for (std::size_t n = 0; n < table.size(); ++n) {
        std::string className = table[n].className;
        for (char& ch : className)
            if (ch == '/') ch = '_';
        ListingText("\tjmp\tnm_%s_%s\t; %d\n", className.c_str(), table[n].methodName, static_cast<int>(n));
    }
}

void CVOKLinker::WriteOpcodeListings()
{
    ListingText("; Vok opcodes.\n");
    for (int i = 0; i < kVokOpcodeCount; ++i)
        ListingText("\tj_%s\t=\t%d\n", VokName(i), options.debugJVM2 ? i : VokByteOfIndex(i));
    ListingText("; Vok dispatch table.\n");
    for (int i = 0; i < kVokOpcodeCount; ++i) {
        if (options.debugJVM2) {
            ListingText("\tpage\tl_j_%s\n\tjmp\tl_j_%s\t; $%2.2X\n", VokName(i), VokName(i), i);
        } else if (i <= 51) {
            ListingText("\tjmp\tl_j_%s\t; $%2.2X\n", VokName(i), i);
        } else {
            if (i == 52) ListingText("\tnop\n");
            ListingText("\tjmp\t@_l_j_%s\t; $%2.2X\n", VokName(i), VokByteOfIndex(i));
        }
    }
}

void CVOKLinker::WriteListingFiles()
{
    listingFile->Commit();
    listingFile.reset();

    OutputFile hex(ListingPath("vok.hex"));
    std::string digits;
    digits.reserve(image.size() * 3);
    char cell[4];
    for (std::uint8_t b : image) {
        std::snprintf(cell, sizeof cell, "%2.2X ", b);
        digits += cell;
    }
    hex.Write(digits);
    hex.Commit();

    OutputFile bin(ListingPath("vok.bin"));
    bin.Write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    bin.Commit();
}

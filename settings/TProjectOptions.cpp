/*
 * Converts a TProjectOptions record to and from the bytes of a ".jpf" file, and reads and writes
 * those bytes on disk. Writer appends little-endian integers, length-prefixed names and tagged
 * values to a byte vector. EncodeProjectFile builds the property stream with one Writer and wraps
 * it in the resource header with another. Reader walks a span with a cursor and calls Corrupt when
 * a read would pass the end or a value has an unexpected tag. DecodeProjectFile assigns each
 * property as soon as it is read, and LoadProjectFile and WriteProjectFile put the file access
 * around decoding and encoding.
 */
#include "TProjectOptions.h"

#include "AtomicWrite.h"
#include "EError.h"
#include "RegularFile.h"
#include "Status.h"
#include "tOptions.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

constexpr std::uint8_t kResourceMark = 0xFF;
constexpr std::uint16_t kResourceType = 10;   // RCDATA
constexpr std::uint16_t kMemoryFlags = 0x1030;
constexpr char kResourceName[] = "TPROJECTOPTIONS";
constexpr char kSignature[] = "TPF0";
constexpr char kClassName[] = "TProjectOptions";
// A project file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

// The tag byte that follows each property name and says how its value is stored.
enum Tag : std::uint8_t {
    kEndOfList = 0,
    kInt8 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kString = 6,
    kLongString = 12,
    kWideString = 18,   // UTF-16, written by newer toolkits for texts outside the code page
    kUtf8String = 20,
};

// Every decoding fault ends here: the caller gets IDE-50 with `why` as its detail, and fields
// assigned before the fault keep their new values.
[[noreturn]] void Corrupt(const std::string& why)
{
    throw EError(IDE, 50).WithDetail(why);
}

class Writer {
public:
    void Byte(std::uint8_t b) { bytes.push_back(b); }
    // Little-endian: 0x1234 is written as 0x34, then 0x12.
    void U16(std::uint16_t v) { Byte(v & 0xFF); Byte(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    void Raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    // One length byte, then the text, so a name holds at most 255 bytes.
    void ShortString(const std::string& s)
    {
        Byte(static_cast<std::uint8_t>(s.size()));
        Raw(s);
    }
    // An empty value writes neither name nor value, so decoding leaves that field as it was.
    // Values under 256 bytes get a one-byte length and longer ones a 32-bit length, so a 300-byte
    // class path is kLongString followed by 2C 01 00 00.
    void Text(const std::string& name, const std::string& value)
    {
        if (value.empty())
            return;
        ShortString(name);
        if (value.size() < 256) {
            Byte(kString);
            ShortString(value);
        } else {
            Byte(kLongString);
            U32(static_cast<std::uint32_t>(value.size()));
            Raw(value);
        }
    }
    // Uses the smallest form that holds the value: 5 is kInt8 05, -5 is kInt8 FB, and 300 is
    // kInt16 2C 01. A value of 0 is left out, like an empty text.
    void Integer(const std::string& name, std::int32_t value)
    {
        if (value == 0)
            return;
        ShortString(name);
        if (value >= -128 && value <= 127) {
            Byte(kInt8);
            Byte(static_cast<std::uint8_t>(value));
        } else if (value >= -32768 && value <= 32767) {
            Byte(kInt16);
            U16(static_cast<std::uint16_t>(value));
        } else {
            Byte(kInt32);
            U32(static_cast<std::uint32_t>(value));
        }
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes(b) {}
    std::uint8_t Byte()
    {
        if (pos >= bytes.size())
            Corrupt("it ends early");
        return bytes[pos++];
    }
    // The low byte is read in its own statement, so it is always the first byte consumed.
    std::uint16_t U16() { std::uint16_t lo = Byte(); return static_cast<std::uint16_t>(lo | (Byte() << 8)); }
    std::uint32_t U32() { std::uint32_t lo = U16(); return lo | (std::uint32_t(U16()) << 16); }
    std::string Raw(std::size_t n)
    {
        // Compares n with what is left instead of comparing pos + n with the size, so a huge n
        // read from the file cannot wrap around; pos never passes the size.
        if (n > bytes.size() - pos)
            Corrupt("it ends early");
        std::string s(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return s;
    }
    std::string ShortString() { return Raw(Byte()); }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

// Checks only the shape of each sequence: a lead byte of the form 110xxxxx, 1110xxxx or 11110xxx
// must be followed by that many 10xxxxxx bytes inside the string. A lone Latin-1 "é" (E9) asks for
// two more bytes and fails, while its UTF-8 form C3 A9 passes.
bool IsUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (follow < 0 || s.size() - i <= static_cast<std::size_t>(follow))
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

// Encodes one code point in 1 to 4 bytes; for example, 0xE9 gives C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Texts from a Windows code page arrive as single bytes above 127.
std::string FromStoredBytes(const std::string& s)
{
    // Text that is not valid UTF-8 is read byte by byte as code points 0 to 255, so E9 becomes C3
    // A9.
    if (IsUtf8(s))
        return s;
    std::string out;
    for (unsigned char c : s)
        AppendUtf8(out, c);
    return out;
}

// `units` counts UTF-16 code units, not characters. A high surrogate that has a unit after it
// consumes that unit too: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string FromUtf16(Reader& r, std::uint32_t units)
{
    std::string out;
    for (std::uint32_t i = 0; i < units; ++i) {
        std::uint32_t u = r.U16();
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            std::uint32_t low = r.U16();
            ++i;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::string ReadText(Reader& r)
{
    // Short and long strings are stored bytes and go through the Latin-1 fallback; kUtf8String is
    // taken as it is.
    switch (r.Byte()) {
    case kString: return FromStoredBytes(r.ShortString());
    case kLongString: return FromStoredBytes(r.Raw(r.U32()));
    case kUtf8String: return r.Raw(r.U32());
    case kWideString: return FromUtf16(r, r.U32());
    default: Corrupt("a text property holds another kind of value");
    }
}

std::int32_t ReadInteger(Reader& r)
{
    // The casts sign-extend, so a kInt8 byte FB reads back as -5, matching how Integer wrote it.
    switch (r.Byte()) {
    case kInt8: return static_cast<std::int8_t>(r.Byte());
    case kInt16: return static_cast<std::int16_t>(r.U16());
    case kInt32: return static_cast<std::int32_t>(r.U32());
    default: Corrupt("DebugPort holds another kind of value than a number");
    }
}

} // namespace

// The dot counts only when it lies in the last path component: "/p.d/Blink" gives
// "/p.d/Blink.jpf", not "/p.jpf".
std::string ProjectFileName(const std::string& sourcePath)
{
    const auto slash = sourcePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = sourcePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? sourcePath.substr(0, dot) : sourcePath) + ".jpf";
}

std::unique_ptr<TProjectOptions> NewProjectOptions()
{
    auto options = CheckAlloc(new (std::nothrow) TProjectOptions);
    std::unique_ptr<TProjectOptions> owned(options);
    owned->OptionsFile = "options.jpf";
    owned->Classpath = Options.ClassPath;
    // DebugPort stores the port's row in ValidPorts. With ports {"/dev/ttyS0", "/dev/ttyUSB0"} and
    // the global port "/dev/ttyUSB0", it is 1. An empty global port, or one not in the list, gives
    // 0.
    const auto& ports = Options.ValidPorts;
    auto found = std::find(ports.begin(), ports.end(), Options.DebugPort);
    owned->DebugPort = Options.DebugPort.empty() || found == ports.end()
                           ? 0
                           : static_cast<std::int32_t>(found - ports.begin());
    return owned;
}

std::string BoardFilePath(const TProjectOptions& options, const std::string& projectFolder)
{
    // Empty and absolute names, and any name when no folder is known, are returned unchanged.
    // Otherwise "wiring.board" with either "/p" or "/p/" gives "/p/wiring.board".
    if (options.BoardFile.empty() || options.BoardFile.front() == '/' || projectFolder.empty())
        return options.BoardFile;
    return projectFolder + (projectFolder.back() == '/' ? "" : "/") + options.BoardFile;
}

std::vector<std::uint8_t> EncodeProjectFile(const TProjectOptions& options)
{
    // The property stream is built first so that its size is known for the header's length field.
    Writer stream;
    stream.Raw(kSignature);
    stream.ShortString(kClassName);
    stream.ShortString("");
    stream.Text("MainFile", options.MainFile);
    stream.Text("OptionsFile", options.OptionsFile);
    stream.Text("Classpath", options.Classpath);
    stream.Integer("DebugPort", options.DebugPort);
    stream.Text("BoardFile", options.BoardFile);
    // The first marker ends the property list and the second ends the empty list of child
    // components, which DecodeProjectFile checks for.
    stream.Byte(kEndOfList);
    stream.Byte(kEndOfList);

    Writer file;
    file.Byte(kResourceMark);
    file.U16(kResourceType);
    // sizeof counts the terminating NUL, which is how DecodeProjectFile finds the end of the name;
    // 1 + 2 + 16 + 2 + 4 makes the 25-byte header.
    file.bytes.insert(file.bytes.end(), kResourceName, kResourceName + sizeof kResourceName);
    file.U16(kMemoryFlags);
    file.U32(static_cast<std::uint32_t>(stream.bytes.size()));
    file.bytes.insert(file.bytes.end(), stream.bytes.begin(), stream.bytes.end());
    return file.bytes;
}

void DecodeProjectFile(std::span<const std::uint8_t> bytes, TProjectOptions& options)
{
    Reader r(bytes);
    // Only the mark and the type are compared; the name, the flags and the length are skipped
    // without being checked.
    if (r.Byte() != kResourceMark || r.U16() != kResourceType)
        Corrupt("it does not begin as a project file does");
    while (r.Byte() != 0) {   // the resource name
    }
    r.U16();   // memory flags
    r.U32();   // stream length
    if (r.Raw(4) != kSignature)
        Corrupt("its signature is not TPF0");
    r.ShortString();   // class name
    r.ShortString();   // component name
    // An empty name ends the list. Properties may come in any order, and a repeated one overwrites
    // the earlier value.
    for (std::string name = r.ShortString(); !name.empty(); name = r.ShortString()) {
        if (name == "MainFile")
            options.MainFile = ReadText(r);
        else if (name == "OptionsFile")
            options.OptionsFile = ReadText(r);
        else if (name == "Classpath")
            options.Classpath = ReadText(r);
        else if (name == "DebugPort")
            options.DebugPort = ReadInteger(r);
        else if (name == "BoardFile")
            options.BoardFile = ReadText(r);
        else
            Corrupt("it holds an unknown property, " + name);
    }
    if (r.Byte() != kEndOfList)   // no child components
        Corrupt("it holds more than one component");
}

void LoadProjectFile(TProjectOptions& options)
{
    // Copied because decoding may replace options.OptionsFile, so the messages name the file that
    // was actually read.
    const std::string path = options.OptionsFile;
    const auto named = [&path](const std::string& why) {
        return "Project file `" + path + "': " + why + ". It is left as it is; the global options are used.";
    };
    RegularFileContents file = ReadRegularFile(path, kMaxFileSize);
    if (!file.Read())
        throw EError(IDE, 50).WithDetail(named(file.problem));
    // Decoding faults are thrown again with the same code, but with the file's name and the note
    // that the global options are used added to the detail.
    try {
        DecodeProjectFile(file.bytes, options);
    } catch (const EError& e) {
        throw EError(IDE, 50).WithDetail(named(e.Detail()));
    }
}

void WriteProjectFile(const TProjectOptions& options, const std::string& path)
{
    std::vector<std::uint8_t> bytes = EncodeProjectFile(options);
    // The bytes are passed unchanged as a char view.
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Truncated, corrupt and hostile class files: every outcome is a link or a catalogue
// error, never a crash, a hang or another exception (run under the sanitizers too).
// The damaged class goes into a folder that comes first on the class path.
#include "LinkerTestSupport.h"

#include <map>
#include <stdexcept>

namespace linker_test {
namespace {

// Where things are in a class file: enough to patch one on purpose.
struct ClassFileMap {
    std::size_t poolEnd = 0;   // access_flags follow; this_class at +2, super_class at +4
    std::map<std::string, std::size_t> utf8At;   // text -> offset of its tag byte
    std::map<std::string, std::size_t> codeAt;   // method name -> offset of code[0]
    std::map<std::string, std::size_t> handlersAt;   // method name -> first handler entry
};

class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes(bytes) {}
    unsigned U8() { return bytes.at(pos++); }
    unsigned U16() { return U8() << 8 | U8(); }
    unsigned U32() { return U16() << 16 | U16(); }
    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;
};

ClassFileMap MapClassFile(const std::vector<std::uint8_t>& bytes)
{
    ClassFileMap map;
    Reader in(bytes);
    in.pos = 8;
    const unsigned count = in.U16();
    std::vector<std::string> texts(count);
    for (unsigned i = 1; i < count; ++i) {
        const std::size_t at = in.pos;
        switch (in.U8()) {
        case 1: {
            const unsigned length = in.U16();
            texts[i] = std::string(bytes.begin() + in.pos, bytes.begin() + in.pos + length);
            map.utf8At.emplace(texts[i], at);
            in.pos += length;
            break;
        }
        case 5: case 6: in.pos += 8; ++i; break;
        case 3: case 4: case 9: case 10: case 11: case 12: in.pos += 4; break;
        case 7: case 8: in.pos += 2; break;
        default: throw std::runtime_error("unexpected tag");
        }
    }
    map.poolEnd = in.pos;
    in.pos += 6;
    in.pos += 2 * in.U16();
    auto skipAttributes = [&] {
        for (unsigned a = in.U16(); a > 0; --a) {
            in.U16();
            in.pos += in.U32();
        }
    };
    for (unsigned f = in.U16(); f > 0; --f) {
        in.pos += 6;
        skipAttributes();
    }
    for (unsigned m = in.U16(); m > 0; --m) {
        in.U16();
        const std::string& name = texts.at(in.U16());
        in.U16();
        for (unsigned a = in.U16(); a > 0; --a) {
            const std::string& attribute = texts.at(in.U16());
            const std::size_t length = in.U32(), next = in.pos + length;
            if (attribute == "Code") {
                in.pos += 4;
                const std::size_t codeLength = in.U32();
                map.codeAt[name] = in.pos;
                in.pos += codeLength + 2;
                map.handlersAt[name] = in.pos;
            }
            in.pos = next;
        }
    }
    return map;
}

// The same class file with one Utf8 text replaced; nothing else holds file offsets.
std::vector<std::uint8_t> ReplaceUtf8(std::vector<std::uint8_t> bytes, const std::string& from, const std::string& to)
{
    const std::size_t at = MapClassFile(bytes).utf8At.at(from);
    bytes.erase(bytes.begin() + at + 3, bytes.begin() + at + 3 + from.size());
    bytes.insert(bytes.begin() + at + 3, to.begin(), to.end());
    bytes[at + 1] = static_cast<std::uint8_t>(to.size() >> 8);
    bytes[at + 2] = static_cast<std::uint8_t>(to.size());
    return bytes;
}

class CorruptClass : public LinkerTest {
protected:
    std::filesystem::path ClassFile(const std::string& folder, const std::string& name)
    {
        return std::filesystem::path(folder) / (name + ".class");
    }
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::filesystem::path file = ClassFile(damaged.path.string(), name);
        std::filesystem::create_directories(file.parent_path());
        // A new file, not a truncated one: truncating makes some file systems flush.
        std::filesystem::remove(file);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> Original(const std::string& name)
    {
        std::vector<std::uint8_t> bytes = ReadBytes(ClassFile(kProgramsDir, name));
        return bytes.empty() ? ReadBytes(ClassFile(kLibDir, name)) : bytes;
    }
    // Links with the damaged class; false when something other than an EError escaped.
    bool Survives(const std::string& program, EError* error = nullptr)
    {
        try {
            CVOKLinker linker(damaged.path.string());
            linker.Link(program, damaged.path.string() + ";" + kClassPath);
            return true;
        } catch (const EError& e) {
            if (error) *error = e;
            return true;
        } catch (...) {
            return false;
        }
    }
    EError ErrorLinking(const std::string& program)
    {
        return ErrorOf([&] {
            CVOKLinker linker;
            linker.Link(program, damaged.path.string() + ";" + kClassPath);
        });
    }
    TempDir damaged;
};

struct Damaged {
    const char* program;
    const char* className;
};

// Small has handlers, strings, statics and calls; Switches the switch tables; Throwable
// is a library class every link loads.
const Damaged kDamaged[] = {
    {"Small", "Small"}, {"Switches", "Switches"}, {"Empty", "java/lang/Throwable"},
};

TEST_F(CorruptClass, TruncatedAtEveryLength)
{
    for (const Damaged& d : kDamaged) {
        const std::vector<std::uint8_t> bytes = Original(d.className);
        ASSERT_FALSE(bytes.empty()) << d.className;
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            Put(d.className, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n));
            EError error(IDE, 1, 0);
            ASSERT_TRUE(Survives(d.program, &error)) << d.className << " cut at " << n;
            if (n < 10) {
                EXPECT_TRUE(error.Is(JVM, 20)) << n << ": " << error.Text();
            }
        }
    }
}

TEST_F(CorruptClass, EveryByteFlipped)
{
    for (const Damaged& d : kDamaged) {
        const std::vector<std::uint8_t> bytes = Original(d.className);
        for (std::size_t p = 0; p < bytes.size(); ++p) {
            for (int value : {bytes[p] ^ 0xFF, 0x00, 0x7F, bytes[p] ^ 0x01}) {
                std::vector<std::uint8_t> damagedBytes = bytes;
                damagedBytes[p] = static_cast<std::uint8_t>(value);
                Put(d.className, damagedBytes);
                ASSERT_TRUE(Survives(d.program)) << d.className << " byte " << p << " = " << value;
            }
        }
    }
}

// A class that extends itself, and two that extend each other: an error, not a hang.
TEST_F(CorruptClass, SuperclassCycles)
{
    std::vector<std::uint8_t> empty = Original("Empty");
    const std::size_t at = MapClassFile(empty).poolEnd;
    empty[at + 4] = empty[at + 2];   // super_class = this_class
    empty[at + 5] = empty[at + 3];
    Put("Empty", empty);
    EError self = ErrorLinking("Empty");
    EXPECT_TRUE(self.Is(JVM, 20)) << self.Text();

    std::filesystem::remove(ClassFile(damaged.path.string(), "Empty"));
    Put("TwiceA", ReplaceUtf8(Original("TwiceA"), "java/lang/Object", "TwiceB"));
    Put("TwiceB", ReplaceUtf8(Original("TwiceB"), "java/lang/Object", "TwiceA"));
    EError pair = ErrorLinking("Twice");
    EXPECT_TRUE(pair.Is(JVM, 20)) << pair.Text();
}

// Small.main's code: 9 getstatic #count, 12 putfield #a, 16 invokevirtual #get,
// 19 invokestatic #delay, 25 astore_1, 26 iconst_0, 27 putstatic #count, 30 ldc #"Hi";
// one handler.
TEST_F(CorruptClass, HostileOperands)
{
    const std::vector<std::uint8_t> original = Original("Small");
    const ClassFileMap map = MapClassFile(original);
    const std::size_t code = map.codeAt.at("main");
    const std::size_t handler = map.handlersAt.at("main");
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::uint8_t>> patch;
        int category, code;
    } cases[] = {
        {"call through an index past the pool", {{code + 20, 0xFF}, {code + 21, 0xFF}}, JVM, 7},
        {"getstatic of a method reference", {{code + 10, original[code + 17]}, {code + 11, original[code + 18]}}, JVM, 7},
        {"ldc of entry 0", {{code + 31, 0}}, JVM, 7},
        // getstatic of the instance field a (putfield's operand at 12): it has no static slot
        {"getstatic of an instance field", {{code + 10, original[code + 13]}, {code + 11, original[code + 14]}}, JVM, 28},
        {"handler past the code", {{handler + 4, 0}, {handler + 5, 34}}, JVM, 23},
        {"handler range backwards", {{handler + 0, 0}, {handler + 1, 23}}, JVM, 23},
        {"catch type that is no class", {{handler + 6, 0xFF}, {handler + 7, 0xFF}}, JVM, 7},
        {"wide nop", {{code + 25, 196}, {code + 26, 0}}, JVM, 30},
        {"wide lload", {{code + 25, 196}, {code + 26, 22}}, JVM, 30},
        {"long arithmetic", {{code + 26, 97}}, LNK, 10},
        {"invokeinterface", {{code + 26, 185}}, JVM, 32},
        {"instruction running past the code", {{code + 33, 17}}, JVM, 23},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = original;
        for (auto [at, value] : c.patch) bytes[at] = value;
        Put("Small", bytes);
        EError e = ErrorLinking("Small");
        EXPECT_TRUE(e.Is(c.category, c.code)) << c.name << ": " << e.Text();
    }
}

// wide iload is one instruction: the VOK bytes of wide and iload, then the index as it is.
TEST_F(CorruptClass, WideLoadIsTranslatedAsOne)
{
    std::vector<std::uint8_t> bytes = Original("Small");
    const std::size_t code = MapClassFile(bytes).codeAt.at("main");
    bytes[code + 25] = 196;   // wide iload <putstatic's opcode and index high byte>
    bytes[code + 26] = 21;
    bytes[code + 29] = 0;     // the index's low byte left over: nop
    Put("Small", bytes);
    CVOKLinker linker;
    linker.Link("Small", damaged.path.string() + ";" + kClassPath);
    auto image = linker.ImageBytes();
    const int main = linker.ClassAt(0).CodeOffset(linker.ClassAt(0).FindMethod("main", "()V")) + 3;
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + main + 25, image.begin() + main + 29),
              (std::vector<std::uint8_t>{79, 10, 179, 0}));
}

TEST_F(CorruptClass, SwitchTablesThatDoNotFit)
{
    const std::vector<std::uint8_t> original = Original("Switches");
    const ClassFileMap map = MapClassFile(original);
    const std::size_t dense = map.codeAt.at("dense"), sparse = map.codeAt.at("sparse");
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> value;
    } cases[] = {
        {"high below low", dense + 12, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"huge high", dense + 12, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"negative pairs", sparse + 8, {0x80, 0, 0, 0}},
        {"huge pairs", sparse + 8, {0x10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = original;
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        Put("Switches", bytes);
        EError e = ErrorLinking("Switches");
        EXPECT_TRUE(e.Is(JVM, 23)) << c.name << ": " << e.Text();
    }
}

} // namespace
} // namespace linker_test

/*
 * Tests the class reader: each case builds a class file with ClassFileBuilder, writes it as
 * T.class in a temporary folder, loads it through CJavaClass and checks the loaded state or the
 * EError code and message. Minimal gives a class T extending java/lang/Object up to its interface
 * count, and each test appends interfaces, fields, methods and attributes. The cases cover the
 * class-path search and its trace, passing over non-regular files, the accepted versions,
 * malformed and truncated input, long constants, source file naming, the interface refusal and the
 * fields of a compiled fixture.
 */
#include "CJavaClass.h"
#include "ClassFileBuilder.h"
#include "NonRegularFiles.h"
#include "TestSupport.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using Bytes = ClassFileBuilder::Bytes;

// A class T extending java/lang/Object with no fields and no methods, built up to its
// constant pool so each test can write the rest.
struct Minimal {
    ClassFileBuilder b;
    // self and super are set after b in declaration order, so their indexes are fixed: Utf8 "T" is
    // 1, Class T 2, and java/lang/Object takes 3 and 4.
    int self = b.Class("T");
    int super = b.Class("java/lang/Object");
    ClassFileBuilder& Start(int interfaces = 0)
    {
        // 0x21 is the public and super access flags; after the interface count the caller must
        // write the interfaces, the field count, the method count and any class attributes.
        return b.U16(0x21).U16(self).U16(super).U16(interfaces);
    }
};

Bytes ReadFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    // Reads the whole file into bytes; a file that cannot be opened yields an empty vector, which
    // the caller's size check rejects.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class ClassReader : public ::testing::Test {
protected:
    // Writes T.class and loads it.
    void LoadBytes(const Bytes& bytes, CJavaClass& c)
    {
        // Every load writes the same T.class, so one CJavaClass can be loaded again with new
        // bytes, as MalformedFilesGiveTheirErrors does.
        ClassFileBuilder::Write(dir.path / "T.class", bytes);
        c.Load();
    }
    TempDir dir;
};

TEST_F(ClassReader, SearchesTheClassPathInOrderAndTracesEachCandidate)
{
    TempDir other;
    Minimal m;
    m.Start().U16(0).U16(0);
    ClassFileBuilder::Write(dir.path / "T.class", m.b.Build());
    RecordingSink sink;
    // The path mixes ';' separators, an empty entry and a trailing '/': the expected path below
    // shows the empty entry skipped and no doubled slash.
    std::string path = other.path.string() + ";;" + dir.path.string() + "/";
    CJavaClass c("T", path, TClassLoadOptions{true});
    c.Load();
    EXPECT_EQ(c.ClassFilePath(), dir.path.string() + "/T.class");
    EXPECT_TRUE(sink.Has("[Debug] ClassLoader: Loading class file `T'"));
    EXPECT_TRUE(sink.Has("[Debug] ClassLoader: Trying file `" + other.path.string() + "/T.class'"));
    EXPECT_TRUE(sink.Has("[Debug] ClassLoader: Trying file `" + dir.path.string() + "/T.class'"));
    EXPECT_TRUE(sink.Has("[Debug] ClassLoader: class file version 45.3"));
    EXPECT_TRUE(sink.Has("[Debug] ClassLoader: 0 methods"));
    // The method count is traced even at zero, but no field line may appear when there are no
    // fields.
    for (const std::string& line : sink.lines)
        EXPECT_EQ(line.find("fields"), std::string::npos) << "no field line without fields: " << line;
}

TEST_F(ClassReader, MissingClassNamesEveryCandidateAndWhy)
{
    TempDir other;
    // Each candidate is listed with its reason, the candidates joined by "; " inside the quotes.
    EError e = ErrorOf([&] { CJavaClass("a/B", other.path.string() + ";" + dir.path.string()).Load(); });
    EXPECT_TRUE(e.Is(JVM, 17));
    EXPECT_EQ(std::string(e.Message()), "Unable to load class file: `a/B', '" + other.path.string() +
                                            "/a/B.class: No such file or directory; " + dir.path.string() +
                                            "/a/B.class: No such file or directory'.");
    // A path of separators only gives no candidates, so the quoted list is empty.
    e = ErrorOf([&] { CJavaClass("a/B", ";").Load(); });
    EXPECT_EQ(std::string(e.Message()), "Unable to load class file: `a/B', ''.");
}

// A name on the class path that is not a regular class file is passed over, with its
// reason, and the search goes on: nothing blocks on a FIFO or reads /dev/zero for ever.
TEST_F(ClassReader, NamesThatAreNotClassFilesArePassedOver)
{
    Minimal m;
    m.Start().U16(0).U16(0);
    ClassFileBuilder::Write(dir.path / "T.class", m.b.Build());
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
        std::string reason;
    };
    std::vector<Case> cases;
    for (NonRegularFile kind : kNonRegularFiles)
        cases.push_back({NonRegularFileName(kind), [kind](const auto& p) { ASSERT_TRUE(MakeNonRegularFile(kind, p)); },
                         NonRegularFileProblem(kind)});
    // Grows the file to one byte past 1 << 20 = 1048576 without writing data, the smallest size
    // that the stated limit refuses.
    cases.push_back({"sparse file of 1 MB and a byte",
                     [](const auto& p) { std::ofstream(p).close(); std::filesystem::resize_file(p, (1 << 20) + 1); },
                     "larger than 1048576 bytes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir first;
        const auto candidate = first.path / "T.class";
        // The bad candidate comes first and a good T.class second, so the load only succeeds if
        // the search moves past the bad one.
        c.make(candidate);
        CJavaClass found("T", first.path.string() + ";" + dir.path.string());
        found.Load();
        EXPECT_EQ(found.ClassFilePath(), dir.path.string() + "/T.class");

        // With only the bad candidate on the path, the load fails with JVM 17 and that candidate's
        // reason.
        EError e = ErrorOf([&] { CJavaClass("T", first.path.string()).Load(); });
        EXPECT_TRUE(e.Is(JVM, 17)) << e.Text();
        EXPECT_EQ(std::string(e.Message()),
                  "Unable to load class file: `T', '" + candidate.string() + ": " + c.reason + "'.");
    }
}

struct VersionCase {
    int major, minor;
    bool accepted;
};

TEST_F(ClassReader, AcceptsOnlyVersions45_0To45_3)
{
    // Only 45.0 to 45.3 load; minor 4, major 46 and major 44 are each refused with JVM 19.
    const VersionCase cases[] = {{45, 0, true}, {45, 3, true}, {45, 4, false}, {46, 0, false}, {44, 3, false}};
    for (const VersionCase& v : cases) {
        Minimal m;
        m.Start().U16(0).U16(0);
        // A new object per case, in the shared folder whose T.class is rewritten each time.
        CJavaClass c("T", dir.path.string());
        if (v.accepted) {
            LoadBytes(m.b.Build(v.major, v.minor), c);
            EXPECT_TRUE(c.IsLoaded());
        } else {
            EXPECT_ERROR(LoadBytes(m.b.Build(v.major, v.minor), c), JVM, 19);
            EXPECT_FALSE(c.IsLoaded());
        }
    }
}

TEST_F(ClassReader, MalformedFilesGiveTheirErrors)
{
    CJavaClass c("T", dir.path.string());
    {
        Minimal m;
        m.Start().U16(0).U16(0);
        Bytes bytes = m.b.Build();
        // A wrong first magic byte gives JVM 18.
        bytes[0] = 0xCB;
        EXPECT_ERROR(LoadBytes(bytes, c), JVM, 18);
    }
    {
        Minimal m;
        // One interface (T itself) makes the load fail with JVM 32, the interface refusal.
        m.Start(1).U16(m.self).U16(0).U16(0);
        EXPECT_ERROR(LoadBytes(m.b.Build(), c), JVM, 32);
    }
    {
        ClassFileBuilder b;
        b.Utf8("x");
        Bytes bytes = b.Head();
        // Byte 9 is the low byte of the pool count: four magic bytes, two minor, two major, then
        // the count's high byte.
        bytes[9] = 3;   // two entries declared; the second has tag 2
        bytes.push_back(2);
        EError e = ErrorOf([&] { LoadBytes(bytes, c); });
        EXPECT_TRUE(e.Is(JVM, 21));
        EXPECT_EQ(std::string(e.Message()), "Unknown tag (2) in java class file: `T'.");
    }
    {
        // A code length far beyond the file is a short read, not an allocation.
        Minimal m;
        int code = m.b.Utf8("Code"), name = m.b.Utf8("m"), type = m.b.Utf8("()V");
        // One method m with a Code attribute of declared length 100: max stack 1, max locals 1,
        // then the huge code length, with the file ending right after it.
        m.Start().U16(0).U16(1).U16(0).U16(name).U16(type).U16(1).U16(code).U32(100)
            .U16(1).U16(1).U32(0xFFFFFFF0);
        EXPECT_ERROR(LoadBytes(m.b.Build(), c), JVM, 20);
    }
    {
        // A field whose name index points at a Class entry.
        Minimal m;
        // One field with flags 0 whose name and descriptor indexes both point at Class T (index
        // 2), which the reader refuses with JVM 7.
        m.Start().U16(1).U16(0).U16(m.self).U16(m.self).U16(0);
        EXPECT_ERROR(LoadBytes(m.b.Build(), c), JVM, 7);
    }
    // IsLoaded stays false after every failed load of the shared object.
    EXPECT_FALSE(c.IsLoaded());
}

TEST_F(ClassReader, EveryTruncationOfARealClassIsAnErrorNotACrash)
{
    const Bytes whole = ReadFile(std::filesystem::path(FIXTURE_DIR) / "app/Code.class");
    ASSERT_GT(whole.size(), 100u);
    // The class attributes at the end (SourceFile: 10 bytes with their count) are not read.
    for (std::size_t n = 0; n < whole.size() - 10; ++n) {
        CJavaClass c("T", dir.path.string());
        EError e = ErrorOf([&] { LoadBytes(Bytes(whole.begin(), whole.begin() + n), c); });
        // Any of the three codes passes, since where the cut lands decides which check fails
        // first.
        EXPECT_TRUE(e.Is(JVM, 20) || e.Is(JVM, 18) || e.Is(JVM, 19)) << n << ": " << e.Text();
        EXPECT_FALSE(c.IsLoaded());
    }
}

TEST_F(ClassReader, LongConstantTakesTwoIndexes)
{
    ClassFileBuilder b;
    int lng = b.Long(0x12345678, 0x9ABCDEF0);
    int self = b.Class("T");
    int super = b.Class("java/lang/Object");
    EXPECT_EQ(self, lng + 3);   // the Long, its shadow, the name, the class
    b.U16(0x21).U16(self).U16(super).U16(0).U16(0).U16(0);
    CJavaClass c("T", dir.path.string());
    LoadBytes(b.Build(), c);
    EXPECT_EQ(c.ConstantTag(lng + 1), cp::None);
    // Each half prints as a signed 32-bit decimal, so 0x9ABCDEF0, above 2^31, prints negative; the
    // shadow index describes as empty.
    EXPECT_EQ(c.DescribeConstant(lng, 100), "Long 305419896 -1698898192");
    EXPECT_EQ(c.DescribeConstant(lng + 1, 100), "");
    EXPECT_EQ(c.SuperclassName(), "java/lang/Object");
    // ConstantText refuses a Class entry with JVM 7, and ConstantTag refuses an index past the
    // pool with the same code.
    EXPECT_ERROR(c.ConstantText(self), JVM, 7);
    EXPECT_ERROR(c.ConstantTag(1000), JVM, 7);
}

TEST_F(ClassReader, SourceFileNameFollowsTheClassFile)
{
    struct Case {
        std::string file, source;
    } cases[] = {
        {"Foo.class", "Foo.java"},
        {"Outer$Inner.class", "Outer.java"},
        {"Outer$Inner$1.class", "Outer$Inner.java"},
    };
    for (const Case& k : cases) {
        // Drops the 6-character ".class" suffix to get the class name.
        std::string name = k.file.substr(0, k.file.size() - 6);
        ClassFileBuilder b;
        int self = b.Class(name), super = b.Class("java/lang/Object");
        b.U16(0x21).U16(self).U16(super).U16(0).U16(0).U16(0);
        TempDir d;
        // A '$' in the folder name must survive: only the file name is cut, from its last '$', so
        // Outer$Inner$1 gives Outer$Inner.java.
        std::filesystem::path folder = d.path / "with$dollar";
        ClassFileBuilder::Write(folder / k.file, b.Build());
        CJavaClass c(name, folder.string());
        c.Load();
        EXPECT_EQ(c.SourceFileName(), (folder / k.source).string());
    }
    // Without a load there is no class file, and the source name is empty.
    EXPECT_EQ(CJavaClass("T", "").SourceFileName(), "");
}

// The SourceFile attribute names the source, in the class file's folder: a second class
// of Shapes.java is debugged in Shapes.java.
TEST_F(ClassReader, SourceFileAttributeNamesTheSource)
{
    struct Case {
        const char* declared;
        std::string source;   // "" : the class file's own name
    } cases[] = {
        {"Shapes.java", "Shapes.java"},
        {"../../elsewhere/Shapes.java", "Shapes.java"},   // a folder in it is not followed
        {"..", ""},
        {"", ""},
    };
    for (const Case& k : cases) {
        Minimal m;
        const int attribute = m.b.Utf8("SourceFile"), name = m.b.Utf8(k.declared);
        // The SourceFile attribute: length 2, then the Utf8 index of the declared name.
        m.Start().U16(0).U16(0).U16(1).U16(attribute).U32(2).U16(name);
        CJavaClass c("T", dir.path.string());
        LoadBytes(m.b.Build(), c);
        // Only the declared name's last part is kept and joined to the class file's folder; ".."
        // and "" fall back to T.java.
        EXPECT_EQ(c.SourceFileName(), (dir.path / (k.source.empty() ? "T.java" : k.source)).string()) << k.declared;
    }
    // Other class attributes are skipped; a cut one is a corrupt file.
    Minimal m;
    const int other = m.b.Utf8("InnerClasses");
    // Declares 4 bytes but the file holds only 2, so skipping the attribute runs past the end and
    // gives JVM 20.
    m.Start().U16(0).U16(0).U16(1).U16(other).U32(4).U16(0);
    CJavaClass c("T", dir.path.string());
    EXPECT_ERROR(LoadBytes(m.b.Build(), c), JVM, 20);
}

TEST_F(ClassReader, AnInterfaceIsRefusedNamingItAndTheClass)
{
    Minimal m;
    const int callable = m.b.Class("app/Callable");
    const int attribute = m.b.Utf8("SourceFile"), name = m.b.Utf8("Shapes.java");
    // The SourceFile attribute comes after the interface, so the reader must read on to the class
    // attributes before it reports the refusal with that source.
    m.Start(1).U16(callable).U16(0).U16(0).U16(1).U16(attribute).U32(2).U16(name);
    CJavaClass c("T", dir.path.string());
    EError e = ErrorOf([&] { LoadBytes(m.b.Build(), c); });
    EXPECT_TRUE(e.Is(JVM, 32)) << e.Text();
    // The interface name is given dotted while the class name stays as T.
    EXPECT_EQ(std::string(e.Detail()),
              (dir.path / "Shapes.java").string() + ": class T implements the interface app.Callable: interfaces are not supported on the module");
    EXPECT_EQ(std::string(e.SourceFile()), (dir.path / "Shapes.java").string());
    EXPECT_FALSE(c.IsLoaded());
}

TEST(ClassReaderFixtures, ReadsWhatEcjWrites)
{
    CJavaClass c("app/W", FIXTURE_DIR);
    c.Load();
    EXPECT_EQ(c.DottedName(), "app.W");
    EXPECT_EQ(c.SuperclassName(), "java/lang/Object");
    struct FieldCase {
        const char* name;
        bool isStatic, isConstant;
        int slot, size;
    } cases[] = {
        {"a", false, false, 0, 1}, {"b", false, false, 1, 2}, {"c", false, false, 2, 1},
        {"K", true, true, 0, 1},   {"F", true, true, 0, 1},   {"S", true, false, 0, 1},
        {"st", true, false, 1, 1}, {"fin", false, false, 3, 1}, {"arr", false, false, 4, 1},
        {"sb", true, false, 2, 1}, {"blank", true, false, 3, 1},
    };
    // Slots count fields, not words: b is a long of size 2 yet c follows at slot 2; non-constant
    // statics number 0 to 3 apart from instances, constants K and F report slot 0, and the
    // instance final fin is an ordinary instance field.
    for (const FieldCase& f : cases) {
        int i = c.FindField(f.name);
        EXPECT_EQ(c.IsStaticField(i), f.isStatic) << f.name;
        EXPECT_EQ(c.IsConstantField(i), f.isConstant) << f.name;
        EXPECT_EQ(c.FieldSlot(i), f.slot) << f.name;
        EXPECT_EQ(c.FieldSize(i), f.size) << f.name;
    }
    // An unknown field or method name gives JVM 14.
    EXPECT_ERROR(c.FindField("nope"), JVM, 14);
    EXPECT_ERROR(c.FindMethod("nope", "()V"), JVM, 14);
}

} // namespace

// The ".jpf" project file: the bytes of the format, and files that are not right.
#include "EError.h"
#include "NonRegularFiles.h"
#include "TestBasics.h"
#include "TProjectOptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
}

void AppendText(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

void AppendShort(Bytes& b, const std::string& s)
{
    b.push_back(static_cast<std::uint8_t>(s.size()));
    AppendText(b, s);
}

// The file as the format table lays it out, built by hand from the table.
Bytes BlinkProjectFile()
{
    Bytes stream;
    AppendText(stream, "TPF0");
    AppendShort(stream, "TProjectOptions");
    AppendShort(stream, "");
    AppendShort(stream, "MainFile");
    Append(stream, {6});
    AppendShort(stream, "C:\\P\\Blink.java");
    AppendShort(stream, "OptionsFile");
    Append(stream, {6});
    AppendShort(stream, "C:\\P\\Blink.jpf");
    AppendShort(stream, "Classpath");
    Append(stream, {6});
    AppendShort(stream, "C:\\Q\\lib;C:\\Q\\Projects");
    AppendShort(stream, "DebugPort");
    Append(stream, {2, 2});
    Append(stream, {0, 0});

    Bytes file;
    Append(file, {0xFF, 10, 0});
    AppendText(file, "TPROJECTOPTIONS");
    Append(file, {0, 0x30, 0x10});
    const auto n = static_cast<std::uint32_t>(stream.size());
    Append(file, {int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF), int(n >> 24)});
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

TProjectOptions Blink()
{
    TProjectOptions o;
    o.MainFile = "C:\\P\\Blink.java";
    o.OptionsFile = "C:\\P\\Blink.jpf";
    o.Classpath = "C:\\Q\\lib;C:\\Q\\Projects";
    o.DebugPort = 2;
    return o;
}

// The fault the error's detail names; "" when it loaded.
std::string ExpectCorrupt(const Bytes& bytes, TProjectOptions& into)
{
    try {
        DecodeProjectFile(bytes, into);
        ADD_FAILURE() << "loaded";
    } catch (const EError& e) {
        EXPECT_TRUE(e.Is(IDE, 50)) << e.Text();
        return e.Detail();
    }
    return {};
}

} // namespace

TEST(ProjectFile, BlinkExampleByteForByte)
{
    const Bytes expected = BlinkProjectFile();
    ASSERT_EQ(expected.size(), 148u);
    EXPECT_EQ(expected[21] | expected[22] << 8, 123);   // the length field
    EXPECT_EQ(EncodeProjectFile(Blink()), expected);

    TProjectOptions read;
    DecodeProjectFile(expected, read);
    EXPECT_EQ(read.MainFile, "C:\\P\\Blink.java");
    EXPECT_EQ(read.OptionsFile, "C:\\P\\Blink.jpf");
    EXPECT_EQ(read.Classpath, "C:\\Q\\lib;C:\\Q\\Projects");
    EXPECT_EQ(read.DebugPort, 2);
}

TEST(ProjectFile, EmptyTextsAndZeroPortAreLeftOut)
{
    TProjectOptions o;
    o.OptionsFile = "/p/A.jpf";
    const Bytes bytes = EncodeProjectFile(o);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("MainFile"), std::string::npos);
    EXPECT_EQ(text.find("Classpath"), std::string::npos);
    EXPECT_EQ(text.find("DebugPort"), std::string::npos);

    // What the file does not hold keeps the value it had before loading.
    TProjectOptions read;
    read.Classpath = "global";
    DecodeProjectFile(bytes, read);
    EXPECT_EQ(read.Classpath, "global");
    EXPECT_EQ(read.OptionsFile, "/p/A.jpf");
}

// A board file is written only when set, after the other properties, and reads back.
TEST(ProjectFile, BoardFileIsKeptOnlyWhenSet)
{
    EXPECT_EQ(EncodeProjectFile(Blink()), BlinkProjectFile()) << "a project without one is unchanged";
    TProjectOptions o = Blink();
    o.BoardFile = "bench.board";
    const Bytes bytes = EncodeProjectFile(o);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_GT(text.find("BoardFile"), text.find("DebugPort"));
    TProjectOptions read;
    DecodeProjectFile(bytes, read);
    EXPECT_EQ(read.BoardFile, "bench.board");
    EXPECT_EQ(read.DebugPort, 2);

    struct Case { const char* stored; const char* folder; const char* opened; };
    const Case cases[] = {
        {"", "/p", ""},
        {"bench.board", "/p", "/p/bench.board"},
        {"bench.board", "/p/", "/p/bench.board"},
        {"b/x.board", "/p", "/p/b/x.board"},
        {"/abs/x.board", "/p", "/abs/x.board"},
        {"x.board", "", "x.board"},
    };
    for (const Case& c : cases) {
        TProjectOptions p;
        p.BoardFile = c.stored;
        p.OptionsFile = "/elsewhere/copied.jpf";   // a stored OptionsFile never decides
        EXPECT_EQ(BoardFilePath(p, c.folder), c.opened) << c.stored << " in " << c.folder;
    }
}

TEST(ProjectFile, IntegerAndTextForms)
{
    struct Case {
        std::int32_t port;
        Bytes tail;   // tag and value after the name "DebugPort"
    };
    const Case cases[] = {
        {-128, {2, 0x80}},
        {127, {2, 0x7F}},
        {128, {3, 0x80, 0x00}},
        {-32768, {3, 0x00, 0x80}},
        {32768, {4, 0x00, 0x80, 0x00, 0x00}},
        {-2147483647 - 1, {4, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        TProjectOptions o;
        o.DebugPort = c.port;
        const Bytes bytes = EncodeProjectFile(o);
        Bytes expected;
        AppendShort(expected, "DebugPort");
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        Append(expected, {0, 0});
        ASSERT_GE(bytes.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.end() - expected.size()));
        TProjectOptions read;
        DecodeProjectFile(bytes, read);
        EXPECT_EQ(read.DebugPort, c.port);
    }

    // 255 characters still fit a short text; 256 take the long form.
    for (std::size_t length : {255u, 256u, 70000u}) {
        SCOPED_TRACE(length);
        TProjectOptions o;
        o.Classpath = std::string(length, 'x');
        const Bytes bytes = EncodeProjectFile(o);
        const std::string text(bytes.begin(), bytes.end());
        const auto at = text.find("Classpath") + 9;
        EXPECT_EQ(bytes[at], length < 256 ? 6 : 12);
        TProjectOptions read;
        DecodeProjectFile(bytes, read);
        EXPECT_EQ(read.Classpath, o.Classpath);
    }
}

TEST(ProjectFile, TextsFromOtherToolkits)
{
    // A Windows code page byte, a UTF-8 text and a UTF-16 text.
    Bytes base = BlinkProjectFile();
    base.resize(base.size() - 2 - 12 - 34 - 28 - 26);   // keep the header up to the properties
    struct Case {
        Bytes value;
        std::string expected;
    };
    const Case cases[] = {
        {{6, 3, 'C', 0xE9, 'z'}, "C\xC3\xA9z"},
        {{20, 3, 0, 0, 0, 'a', 0xC3, 0xA9}, "a\xC3\xA9"},
        {{18, 2, 0, 0, 0, 'a', 0, 0xAC, 0x20}, "a\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        Bytes bytes = base;
        AppendShort(bytes, "Classpath");
        bytes.insert(bytes.end(), c.value.begin(), c.value.end());
        Append(bytes, {0, 0});
        TProjectOptions read;
        DecodeProjectFile(bytes, read);
        EXPECT_EQ(read.Classpath, c.expected);
    }
}

TEST(ProjectFile, EveryTruncationIsIde50)
{
    const Bytes whole = BlinkProjectFile();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        TProjectOptions read;
        ExpectCorrupt(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)), read);
    }
}

TEST(ProjectFile, DamagedFilesAreIde50)
{
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        const char* fault;   // what the error's detail says
    };
    const Case cases[] = {
        {"first byte", 0, 0xFE, "it does not begin as a project file does"},
        {"resource type", 1, 11, "it does not begin as a project file does"},
        {"signature", 25, 'X', "its signature is not TPF0"},
        {"property name", 48, 'Z', "it holds an unknown property, MZinFile"},
        {"text tag", 55, 2, "a text property holds another kind of value"},
        {"integer tag", 144, 6, "DebugPort holds another kind of value than a number"},
        {"long text length", 55, 12, "it ends early"},   // a length far past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = BlinkProjectFile();
        bytes[c.offset] = c.value;
        TProjectOptions read;
        EXPECT_EQ(ExpectCorrupt(bytes, read), c.fault);
    }
}

// Loading names the project file and why it could not be used; a FIFO or a device of
// that name is not opened for reading at all.
TEST(ProjectFile, ALoadFailureNamesTheFile)
{
    TempDir dir;
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
        std::string why;
    };
    std::vector<Case> cases = {
        {"missing", [](const auto&) {}, "No such file or directory"},
        {"truncated", [](const auto& p) { std::ofstream(p) << "\xFF"; }, "it ends early"},
        {"huge",
         [](const auto& p) {
             std::ofstream(p) << "\xFF";
             std::filesystem::resize_file(p, 30 << 20);   // sparse: 30 MB cost no disk
         },
         "larger than 16777216 bytes"},
    };
    for (NonRegularFile kind : kNonRegularFiles)
        cases.push_back({NonRegularFileName(kind), [kind](const auto& p) { ASSERT_TRUE(MakeNonRegularFile(kind, p)); },
                         NonRegularFileProblem(kind)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path / (c.name + ".jpf");
        c.make(path);
        TProjectOptions read;
        read.OptionsFile = path.string();
        EError e = ErrorOf([&] { LoadProjectFile(read); });
        EXPECT_TRUE(e.Is(IDE, 50)) << e.Text();
        EXPECT_EQ(std::string(e.Detail()), "Project file `" + path.string() + "': " + c.why +
                                               ". It is left as it is; the global options are used.");
    }
}

TEST(ProjectFile, PropertiesBeforeAFaultStay)
{
    Bytes bytes = BlinkProjectFile();
    bytes.resize(bytes.size() - 2 - 12);   // cut after Classpath
    AppendShort(bytes, "Extra");
    Append(bytes, {2, 1, 0, 0});
    TProjectOptions read;
    ExpectCorrupt(bytes, read);
    EXPECT_EQ(read.MainFile, "C:\\P\\Blink.java");
    EXPECT_EQ(read.Classpath, "C:\\Q\\lib;C:\\Q\\Projects");
    EXPECT_EQ(read.DebugPort, 0);
}

TEST(ProjectFile, Names)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/p/Blink.java", "/p/Blink.jpf"},
        {"Untitled.java", "Untitled.jpf"},
        {"/p.d/Makefile", "/p.d/Makefile.jpf"},
        {"/p/A.b.java", "/p/A.b.jpf"},
    };
    for (const auto& [source, project] : cases)
        EXPECT_EQ(ProjectFileName(source), project) << source;
}

// The listings written with debugVOKFile: vok.out line by line, vok.hex and vok.bin, where
// they go, and that a failure never leaves a half-written or temporary file behind.
#include "LinkerTestSupport.h"

#include <cstdio>
#include <set>

namespace linker_test {
namespace {

class Listing : public LinkerTest {
protected:
    std::set<std::string> FilesIn(const std::filesystem::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string Out() { return ReadText(folder.path / "vok.out"); }
    TempDir folder;
};

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char cell[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    return text;
}

TEST_F(Listing, NothingIsWrittenWithoutTheOption)
{
    Link("Small", kClassPath, folder.path.string());
    EXPECT_TRUE(FilesIn(folder.path).empty());
}

TEST_F(Listing, ThreeFilesBesideEachOther)
{
    options.debugVOKFile = true;
    auto linker = Link("Small", kClassPath, folder.path.string());
    EXPECT_EQ(FilesIn(folder.path), (std::set<std::string>{"vok.out", "vok.hex", "vok.bin"}));
    EXPECT_EQ(ReadBytes(folder.path / "vok.bin"), Bytes(*linker));
    const std::string hex = ReadText(folder.path / "vok.hex");
    EXPECT_EQ(hex.size(), 3u * linker->ImageSize());
    EXPECT_EQ(hex, Hex(Bytes(*linker)));
    EXPECT_EQ(hex.substr(0, 12), "A4 14 01 02 ");   // the length byte is set, unlike vok.out's line
}

// Passages of vok.out for Small, whose image the image tests work out byte by byte.
TEST_F(Listing, AnnotatedListing)
{
    options.debugVOKFile = true;
    Link("Small", kClassPath, folder.path.string());
    const std::string out = Out();
    const char* passages[] = {
        // header
        "0:\tdw\t164\t; Placeholder for run/debug.\n"
        "1:\tdw\t$0\t; Placeholder for the length.\n"
        "2:\tdw\t$1\t; Version: 0.1\n"
        "3:\tdw\t2\t; Number of static fields = 1\n"
        "4:\tdw\t0\t; `main' method: Offset hi = 0\n"
        "5:\tdw\t23\t;                       lo = 23\n"
        "6:\tdw\t0\t; java.lang.Object class: Offset hi = 0\n",
        "18:\tdw\t0\t; Stack base hi = 0\n"
        "19:\tdw\t240\t;            lo = 240\n"
        "\n; (20) Class = `Small'\n"
        "20:\tdw\t0\t; Superclass offset hi = 0\n"
        "21:\tdw\t68\t; Superclass offset lo = 68\n"
        "22:\tdw\t2\t; Number of (non-final, non-static) fields = 1\n"
        "; Method = `main'\n"
        "23:\tdw\t128\t; Number of parameters = 0 (exception table present)\n"
        "24:\tdw\t4\t; Number of locals = 2\n"
        "25:\tdw\t0\t; Flags hi = 0\n"
        "26:\tdw\t0\t; Offset hi = 0\n"
        "27:\tdw\t139\t; Offset lo = 139\n"
        "28:\tdw\t0\t; Exception table offset hi = 0\n"
        "29:\tdw\t176\t; Exception table offset lo = 176\n"
        "; Method = `get'\n",
        "35:\tdw\t0\t; Empty exception table hi = 0\n",
        "\n; (68) Class = `java/lang/Object'\n"
        "68:\tdw\t255\t; Superclass offset hi = 255\n"
        "69:\tdw\t255\t; Superclass offset lo = 255\n",
        // a native method's record
        "; Method = `delay'\n"
        "81:\tdw\t2\t; Number of parameters = 1\n"
        "82:\tdw\t0\t; Number of locals = 0\n"
        "83:\tdw\t128\t; Flags hi = 128\n"
        "84:\tdw\t0\t; Offset hi = 0\n"
        "85:\tdw\t3\t; Offset lo = 3\n",
        // code: the call in front of main, rewritten and copied operands, strings
        "\n; Class = `Small'\n; (129) Method <clinit> /* ()V */\n129:\tdw\t$04\t;    0 iconst_2 \n",
        "; (139) Method main /* ()V */\n"
        "139:\tdw\t37\t;      invokestatic <??.<clinit>>\n"
        "140:\tdw\t0\t;      Offset hi = 0\n"
        "141:\tdw\t37\t;      Offset lo = 37\n"
        "142:\tdw\t$57\t;    0 new #1 <Class Small>\n"
        "143:\tdw\t$00\t;      0\n"
        "144:\tdw\t$14\t;      20\n"
        "145:\tdw\t$2A\t;    3 dup \n",
        "158:\tdw\t$24\t;   16 invokevirtual #24 <Method Small.get>\n"
        "159:\tdw\t$02\t;      Object offset = -2\n"
        "160:\tdw\t$0A\t;      10\n",
        "164:\tdw\t$43\t;   22 goto 30\n165:\tdw\t$00\t; \n166:\tdw\t$08\t; \n",
        "172:\tdw\t$65\t;   30 ldc #34 <\"Hi\">\n173:\tdw\t$00\t;      index = 0\n",
        "176:\tdw\t1\t; Number of exception handlers = 1\n"
        "177:\tdw\t0\t; start_pc hi = 0\n"
        "178:\tdw\t158\t; start_pc lo = 158\n"
        "179:\tdw\t0\t; end_pc hi = 0\n"
        "180:\tdw\t165\t; end_pc lo = 165\n"
        "181:\tdw\t0\t; catchType offset hi = 0\n"
        "182:\tdw\t51\t; catchType offset lo = 51\n"
        "183:\tdw\t0\t; handler_pc hi = 0\n"
        "184:\tdw\t167\t; handler_pc lo = 167\n"
        "; (185) Method get /* ()I */\n",
        "; (209) Method delay /* (I)V */\n;      Native\n; (209) Method readPin /* (I)Z */\n;      Native\n",
        // strings
        "\n; String index table.\n"
        "219:\tdw\t0\t; String offset hi = 0\n"
        "220:\tdw\t221\t;               lo = 221\n"
        "\n; String data table.\n"
        "221:\tdw\t0\t; String class hi = 0\n"
        "222:\tdw\t102\t;              lo = 102\n"
        "223:\tdw\t0\t; String length hi = 0\n"
        "224:\tdw\t2\t;               lo = 2\n"
        "225:\tdw\t0\t; Pointer hi = 0\n"
        "226:\tdw\t227\t;         lo = 227\n"
        "227:\tdw\t0\t; Object class hi = 0\n"
        "228:\tdw\t68\t;              lo = 68\n"
        "229:\tdw\t0\t; String length hi = 0\n"
        "230:\tdw\t2\t;               lo = 2\n"
        "String Data: \"Hi\"\n"
        "231:H232:i\n"
        "\n\n"
        ";\n; Native method dispatch table.\n;\n"
        "\tjmp\tnm_brelk_core_CPU_writeRegister\t; 0\n",
        "\tjmp\tnm_brelk_core_CPU_delay\t; 3\n\tjmp\tnm_brelk_core_CPU_message\t; 4\n\tjmp\tnm_page_\t; 5\n",
        "\tjmp\tnm_brelk_core_Terminal_getByte\t; 46\n\tjmp\tnm_page_\t; 47\n; Vok opcodes.\n\tj_nop\t=\t0\n",
        "\tj_ineg\t=\t51\n\tj_ior\t=\t53\n",
        "; Vok dispatch table.\n\tjmp\tl_j_nop\t; $00\n",
        "\tjmp\tl_j_ineg\t; $33\n\tnop\n\tjmp\t@_l_j_ior\t; $35\n",
        "\tjmp\tl_j_return\t; $23\n\tjmp\tl_j_invokevirtual\t; $24\n",
    };
    for (const char* passage : passages) EXPECT_NE(out.find(passage), std::string::npos) << passage;
    const std::string end = "\tjmp\t@_l_j_lookupswitch\t; $77\n";
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST_F(Listing, SwitchLines)
{
    options.debugVOKFile = true;
    auto linker = Link("Switches", kClassPath, folder.path.string());
    const std::string out = Out();
    EXPECT_NE(out.find("\tdw\t$75\t;    1 tableswitch 0 to 2: default=37\n      0: 28\n      1: 31\n"
                       "      2: 34\n"),
              std::string::npos);
    EXPECT_NE(out.find("\tdw\t$77\t;    1 lookupswitch 2 pairs default=32\n      1: 28\n      1000: 30\n"),
              std::string::npos);
    CJavaClass& c = linker->ClassAt(0);
    const int dense = c.CodeOffset(c.FindMethod("dense", "(I)I"));
    // the bytes after the opcode, the padding included
    for (int pc = 2; pc < 28; ++pc) {
        const std::string line = std::to_string(dense + pc) + ":\tdw\t$";
        const std::size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << pc;
        EXPECT_EQ(out.substr(at + line.size() + 2, 3), "\t;\n") << pc;
    }
}

// Only the listings change with debugJVM2, never the image.
TEST_F(Listing, OpcodeListingsByVokIndex)
{
    options.debugVOKFile = true;
    options.debugJVM2 = true;
    auto linker = Link("Small", kClassPath, folder.path.string());
    const std::string out = Out();
    EXPECT_NE(out.find("\tj_ineg\t=\t51\n\tj_ior\t=\t52\n"), std::string::npos);
    EXPECT_NE(out.find("\tpage\tl_j_ineg\n\tjmp\tl_j_ineg\t; $33\n\tpage\tl_j_ior\n\tjmp\tl_j_ior\t; $34\n"),
              std::string::npos);
    EXPECT_EQ(out.find("\tnop\n"), std::string::npos);
    options.debugJVM2 = false;
    TempDir other;
    EXPECT_EQ(Bytes(*Link("Small", kClassPath, other.path.string())), Bytes(*linker));
}

// A listing line longer than 1000 characters is cut, but keeps its line end.
TEST_F(Listing, LongLinesAreCutAndKeepTheirEnd)
{
    options.debugVOKFile = true;
    Link("Sized6000", kClassPath, folder.path.string());
    const std::string out = Out();
    const std::size_t index = out.find(":\tdw\t$00\t;      index = 0\n");
    ASSERT_NE(index, std::string::npos);
    const std::size_t start = out.rfind('\n', index) + 1;     // the string number's line
    const std::size_t previous = out.rfind('\n', start - 2) + 1;   // the ldc line before it
    const std::string ldc = out.substr(previous, start - previous);
    EXPECT_NE(ldc.find("ldc"), std::string::npos);
    EXPECT_LE(ldc.size(), 1000u + std::to_string(index).size() + 1);
    EXPECT_EQ(ldc.back(), '\n');
}

TEST_F(Listing, DefaultFolderIsTheCurrentDirectory)
{
    options.debugVOKFile = true;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    try {
        Link("Empty", kClassPath);
    } catch (...) {
        std::filesystem::current_path(before);
        throw;
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(FilesIn(folder.path), (std::set<std::string>{"vok.out", "vok.hex", "vok.bin"}));
}

TEST_F(Listing, FolderThatCannotTakeTheListing)
{
    options.debugVOKFile = true;
    const std::string missing = (folder.path / "missing").string();
    EError e = LinkError("Empty", kClassPath, missing);
    EXPECT_TRUE(e.Is(IDE, 17)) << e.Text();
    EXPECT_EQ(std::string(e.Message()),
              "Unable to open file for writing `" + missing + "/vok.out' (2, No such file or directory).");
    options.debugVOKFile = false;
    EXPECT_NO_THROW(Link("Empty", kClassPath, missing));
}

// An error in the output pass leaves the old listing as it was and no temporary file.
TEST_F(Listing, FailedLinkLeavesTheOldListing)
{
    options.debugVOKFile = true;
    {
        std::ofstream old(folder.path / "vok.out");
        old << "old";
    }
    EError e = LinkError("UnknownNative", kClassPath, folder.path.string());
    EXPECT_TRUE(e.Is(LNK, 4)) << e.Text();
    EXPECT_EQ(FilesIn(folder.path), (std::set<std::string>{"vok.out"}));
    EXPECT_EQ(Out(), "old");
}

TEST_F(Listing, HexDumpThatCannotBeWritten)
{
    options.debugVOKFile = true;
    std::filesystem::create_directory(folder.path / "vok.hex");
    EError e = LinkError("Empty", kClassPath, folder.path.string());
    EXPECT_TRUE(e.Is(IDE, 17)) << e.Text();
    EXPECT_NE(std::string(e.Message()).find("vok.hex'"), std::string::npos) << e.Text();
    // vok.out was complete and stays; nothing half-written beside it
    EXPECT_EQ(FilesIn(folder.path), (std::set<std::string>{"vok.out", "vok.hex"}));
    EXPECT_NE(Out().find("; Vok dispatch table.\n"), std::string::npos);
}

} // namespace
} // namespace linker_test

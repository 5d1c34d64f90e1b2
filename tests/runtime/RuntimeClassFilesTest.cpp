// Every class file of the library and of the examples must be one the linker accepts
// and the VOK machine can run: version 45.3, no interfaces, no long, float or double,
// string constants only through ldc, and every reference from code resolvable.
#include "Bytecode.h"
#include "EError.h"
#include "LibraryClassFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

std::string Where(const CJavaClass& c, int method, int pc)
{
    return c.ClassName() + "." + c.MethodName(method) + c.MethodDescriptor(method) + " at pc " +
           std::to_string(pc);
}

// True when a field or method descriptor names long, float or double anywhere.
bool NamesWideOrFloatType(const std::string& descriptor)
{
    for (std::size_t i = 0; i < descriptor.size(); ++i) {
        char c = descriptor[i];
        if (c == 'L') {
            i = descriptor.find(';', i);
            if (i == std::string::npos) return false;
        } else if (c == 'J' || c == 'F' || c == 'D') {
            return true;
        }
    }
    return false;
}

// Calls f for every instruction of every method: the method, pc and opcode.
void ForEachInstruction(const CJavaClass& c, const std::function<void(int, int, int)>& f)
{
    for (int m = 0; m < c.MethodCount(); ++m)
        for (int pc = 0; pc < c.CodeLength(m);) {
            int at = pc;
            int opcode = c.NextInstruction(m, pc);
            f(m, at, opcode);
        }
}

int Operand16(const CJavaClass& c, int method, int pc)
{
    return c.CodeByte(method, pc + 1) << 8 | c.CodeByte(method, pc + 2);
}

TEST(RuntimeClassFiles, LibraryAndEveryExampleWereBuilt)
{
    auto files = ClassFilesBelow(RUNTIME_DIR, RUNTIME_DIR);
    EXPECT_FALSE(files.empty());
    for (const std::string& name : ExampleNames())
        EXPECT_TRUE(std::filesystem::exists(ExampleFolder(name) + "/" + name + ".class")) << name;
}

TEST(RuntimeClassFiles, AreVersion45_3ClassesWithoutInterfaces)
{
    for (const ClassFileUnderTest& file : AllClassFiles()) {
        SCOPED_TRACE(file.path.string());
        std::ifstream in(file.path, std::ios::binary);
        unsigned char head[8] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        // minor 3, major 45: what ecj writes for -1.3 and the newest the reader takes
        EXPECT_EQ(head[4] << 8 | head[5], 3);
        EXPECT_EQ(head[6] << 8 | head[7], 45);

        CJavaClass c(file.className, file.classPath);
        try {
            c.Load();   // JVM-32 for a class that implements an interface
        } catch (const EError& e) {
            ADD_FAILURE() << e.Text();
            continue;
        }
        EXPECT_EQ(c.AccessFlags() & 0x0200, 0) << "an interface";
    }
}

TEST(RuntimeClassFiles, UseNothingTheMachineLacks)
{
    for (const ClassFileUnderTest& file : AllClassFiles()) {
        SCOPED_TRACE(file.path.string());
        CJavaClass c(file.className, file.classPath);
        c.Load();
        for (int i = 1; i < c.ConstantPoolCount(); ++i) {
            int tag = c.ConstantTag(i);
            EXPECT_TRUE(tag != cp::Long && tag != cp::Float && tag != cp::Double)
                << "constant " << i << ": " << c.DescribeConstant(i, 100);
        }
        for (int f = 0; f < c.FieldCount(); ++f) {
            EXPECT_FALSE(NamesWideOrFloatType(c.FieldDescriptor(f))) << c.FieldName(f);
            // The linker gives a final field of primitive type no slot and no place
            // in the object: one without a constant value would share another's.
            if (c.IsConstantField(f)) {
                EXPECT_NE(c.FieldConstantValue(f), 0) << "blank final " << c.FieldName(f);
            }
        }
        for (int m = 0; m < c.MethodCount(); ++m)
            EXPECT_FALSE(NamesWideOrFloatType(c.MethodDescriptor(m)))
                << c.MethodName(m) << c.MethodDescriptor(m);
        ForEachInstruction(c, [&](int m, int pc, int opcode) {
            EXPECT_EQ(JvmOpcodes[opcode].refusal, Refusal::None)
                << Mnemonic(opcode) << " in " << Where(c, m, pc);
            EXPECT_NE(opcode, jvm::ldc2_w) << Where(c, m, pc);
            // The linker takes only strings from the constant pool: an int beyond
            // 16 bits or a class literal would not link.
            if (opcode == jvm::ldc || opcode == jvm::ldc_w) {
                int index = opcode == jvm::ldc ? c.CodeByte(m, pc + 1) : Operand16(c, m, pc);
                EXPECT_EQ(c.ConstantTag(index), cp::String)
                    << c.DescribeConstant(index, 100) << " in " << Where(c, m, pc);
            }
        });
    }
}

} // namespace

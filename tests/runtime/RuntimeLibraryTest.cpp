// What the linker, the debugger and the machine rely on of the class library, and
// what ecj's code for string concatenation calls by fixed descriptors.
#include "Bytecode.h"
#include "EError.h"
#include "LibraryClassFiles.h"
#include "NativeTable.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

class RuntimeLibrary : public ::testing::Test {
protected:
    ClassLoader loader{RUNTIME_DIR};
};

TEST_F(RuntimeLibrary, StringHoldsLengthThenValueAndNothingElse)
{
    // The image writes string objects as [class][length][char array] and the
    // debugger finds both fields by name.
    CJavaClass& s = loader.Linked("java/lang/String");
    ASSERT_EQ(s.InstanceFieldCount(), 2);
    EXPECT_EQ(*s.InstanceField(0).name, "length");
    EXPECT_EQ(*s.InstanceField(0).descriptor, "I");
    EXPECT_EQ(s.InstanceField(0).wordOffset, 0);
    EXPECT_EQ(*s.InstanceField(1).name, "value");
    EXPECT_EQ(*s.InstanceField(1).descriptor, "[C");
    EXPECT_EQ(s.InstanceField(1).wordOffset, 1);
    EXPECT_EQ(s.FieldSlot(s.FindField("length")), 0);
    EXPECT_EQ(s.FieldSlot(s.FindField("value")), 1);
}

TEST_F(RuntimeLibrary, ObjectIsTheRoot)
{
    EXPECT_FALSE(loader.FindOrLoadClass("java/lang/Object").HasSuperclass());
}

TEST_F(RuntimeLibrary, ThrowableRaisesMachineErrorsAndReachesOutOfMemoryError)
{
    CJavaClass& t = loader.Linked("java/lang/Throwable");
    int m = t.FindMethod("throwVMException", "(I)V");
    EXPECT_TRUE(t.IsStaticMethod(m));
    EXPECT_NO_THROW(t.RecordOffset("throwVMException", "(I)V"));

    // The linker must meet OutOfMemoryError while it resolves Throwable: some method
    // of Throwable creates one.
    bool createsOutOfMemoryError = false;
    for (int i = 0; i < t.MethodCount(); ++i)
        for (int pc = 0; pc < t.CodeLength(i);) {
            int at = pc;
            if (t.NextInstruction(i, pc) == jvm::new_ &&
                t.ClassNameAt(t.CodeByte(i, at + 1) << 8 | t.CodeByte(i, at + 2)) ==
                    "java/lang/OutOfMemoryError")
                createsOutOfMemoryError = true;
        }
    EXPECT_TRUE(createsOutOfMemoryError);

    // Every exception the machine raises is a Throwable of the library.
    for (const char* name :
         {"java/lang/ArithmeticException", "java/lang/NullPointerException",
          "java/lang/ArrayIndexOutOfBoundsException", "java/lang/NegativeArraySizeException",
          "java/lang/ClassCastException", "java/lang/OutOfMemoryError",
          "java/lang/IllegalArgumentException", "java/lang/Error"}) {
        std::string cls = name;
        while (cls != "java/lang/Throwable") {
            CJavaClass& c = loader.FindOrLoadClass(cls);
            ASSERT_TRUE(c.HasSuperclass()) << name;
            cls = c.SuperclassName();
        }
    }
}

TEST_F(RuntimeLibrary, OffersWhatStringConcatenationCalls)
{
    // ecj -1.3 emits these by descriptor without checking that they exist.
    struct Target {
        const char* cls;
        const char* name;
        const char* descriptor;
        bool isStatic;
    } targets[] = {
        {"java/lang/StringBuffer", "<init>", "()V", false},
        {"java/lang/StringBuffer", "<init>", "(Ljava/lang/String;)V", false},
        {"java/lang/StringBuffer", "append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;", false},
        {"java/lang/StringBuffer", "append", "(Ljava/lang/Object;)Ljava/lang/StringBuffer;", false},
        {"java/lang/StringBuffer", "append", "(I)Ljava/lang/StringBuffer;", false},
        {"java/lang/StringBuffer", "append", "(C)Ljava/lang/StringBuffer;", false},
        {"java/lang/StringBuffer", "append", "(Z)Ljava/lang/StringBuffer;", false},
        {"java/lang/StringBuffer", "toString", "()Ljava/lang/String;", false},
        {"java/lang/String", "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;", true},
        {"java/lang/String", "valueOf", "(I)Ljava/lang/String;", true},
        {"java/lang/String", "valueOf", "(C)Ljava/lang/String;", true},
        {"java/lang/String", "valueOf", "(Z)Ljava/lang/String;", true},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(std::string(t.cls) + "." + t.name + t.descriptor);
        CJavaClass& c = loader.Linked(t.cls);
        ASSERT_TRUE(c.HasMethod(t.name, t.descriptor));
        EXPECT_EQ(c.IsStaticMethod(c.FindMethod(t.name, t.descriptor)), t.isStatic);
    }
}

TEST_F(RuntimeLibrary, DeclaresEveryNativeOfTheTableOnceStaticAndNoOther)
{
    // The firmware numbers its natives by the standard table.
    std::set<std::pair<std::string, std::string>> table;
    for (const NativeEntry& row : StandardNativeTable())
        if (*row.className && *row.methodName) table.emplace(row.className, row.methodName);

    std::set<std::pair<std::string, std::string>> declared;
    for (const ClassFileUnderTest& file : ClassFilesBelow(RUNTIME_DIR, RUNTIME_DIR)) {
        CJavaClass& c = loader.FindOrLoadClass(file.className);
        for (int m = 0; m < c.MethodCount(); ++m) {
            if (!c.IsNativeMethod(m)) continue;
            std::pair<std::string, std::string> key{c.ClassName(), c.MethodName(m)};
            EXPECT_TRUE(table.count(key)) << key.first << "." << key.second << " is not in the table";
            // Natives are told apart by name only: an overload would share a number.
            EXPECT_TRUE(declared.insert(key).second) << key.first << "." << key.second << " twice";
            EXPECT_TRUE(c.IsStaticMethod(m)) << key.first << "." << key.second;
        }
    }
    for (const auto& key : table)
        EXPECT_TRUE(declared.count(key)) << key.first << "." << key.second << " is not declared";
}

TEST(Examples, EachMainClassHasAStaticMainWithoutArguments)
{
    for (const std::string& name : ExampleNames()) {
        SCOPED_TRACE(name);
        ClassLoader loader(ExampleFolder(name) + ";" + RUNTIME_DIR);
        CJavaClass& c = loader.Linked(name);
        ASSERT_TRUE(c.HasMethod("main", "()V"));
        EXPECT_TRUE(c.IsStaticMethod(c.FindMethod("main", "()V")));
    }
}

} // namespace

/*
 * Tests the tables CJavaClass builds for linking: instance field word offsets, the method table
 * with inherited and overriding entries, parameter word counts read from descriptors, and the type
 * names descriptors give. Provider loads each class once per name from one class path and owns it,
 * so BuildTables can reach superclasses through it and tests can compare class addresses.
 * ParameterWordsWalkTheDescriptor builds its own class of bodiless methods, one per descriptor,
 * and checks each count or error by method index.
 */
#include "CJavaClass.h"
#include "ClassFileBuilder.h"
#include "TestSupport.h"

#include <map>
#include <memory>

namespace {

// Loads classes from one class path, as the linker would.
class Provider : public IClassProvider {
public:
    explicit Provider(std::string path) : path(std::move(path)) {}
    CJavaClass& FindOrLoadClass(const std::string& name) override
    {
        // operator[] makes an empty slot on first use; the class is stored only after Load
        // returns, so a failed load leaves the slot null and the next call tries again.
        auto& slot = classes[name];
        if (!slot) {
            auto c = std::make_unique<CJavaClass>(name, path);
            c->Load();
            slot = std::move(c);
        }
        return *slot;
    }
    std::string path;
    std::map<std::string, std::unique_ptr<CJavaClass>> classes;
};

std::vector<std::string> TableNames(const CJavaClass& c)
{
    std::vector<std::string> names;
    for (int k = 0; k < c.MethodTableCount(); ++k) {
        const MethodTableEntry& e = c.MethodTableAt(k);
        // definingClassName and name are pointers, dereferenced here to form Class.method.
        names.push_back(*e.definingClassName + "." + *e.name);
    }
    return names;
}

TEST(ClassTables, InstanceFieldWordsCountLongsTwice)
{
    Provider p(FIXTURE_DIR);
    CJavaClass& w = p.FindOrLoadClass("app/W");
    w.BuildTables(p);
    // a, b, c, fin, arr: statics take no place, an instance final does
    ASSERT_EQ(w.InstanceFieldCount(), 5);
    struct {
        const char* name;
        const char* descriptor;
        int offset;
    } cases[] = {{"a", "I", 0}, {"b", "J", 1}, {"c", "I", 3}, {"fin", "I", 4}, {"arr", "[I", 5}};
    // Offsets count words: b is a long at 1 taking words 1 and 2, so c is at 3, fin at 4, arr at
    // 5, and the total is 6.
    for (const auto& f : cases)
        EXPECT_EQ(w.FieldWordOffset("app/W", f.name, f.descriptor), f.offset) << f.name;
    EXPECT_EQ(w.InstanceFieldWords(), 6);
    // The lookup matches the descriptor as well as the name, so a taken as J is not found.
    EError e = ErrorOf([&] { w.FieldWordOffset("app/W", "a", "J"); });
    EXPECT_TRUE(e.Is(JVM, 28));
    EXPECT_EQ(std::string(e.Message()), "Cannot find linked field (app/W.a).");
}

TEST(ClassTables, MethodTableKeepsInheritedOrderOverridesInPlaceAndSpecialsLast)
{
    Provider p(FIXTURE_DIR);
    CJavaClass& derived = p.FindOrLoadClass("app/Derived");
    derived.BuildTables(p);
    EXPECT_EQ(TableNames(p.FindOrLoadClass("app/Base")),
              (std::vector<std::string>{"app/Base.run", "app/Base.get", "app/Base.helper", "app/Base.<init>"}));
    // Derived.run replaces Base.run at index 0, inherited get and helper keep their places, the
    // new extra follows, and <clinit> and <init> come last; Base's <init> is not inherited.
    EXPECT_EQ(TableNames(derived),
              (std::vector<std::string>{"app/Derived.run", "app/Base.get", "app/Base.helper",
                                        "app/Derived.extra", "app/Derived.<clinit>", "app/Derived.<init>"}));
    // Index 3 is extra's place in the list above.
    EXPECT_EQ(derived.MethodTableIndex("extra", "()V"), 3);
    // The inherited entry points at the Base object the provider holds, not a copy.
    EXPECT_EQ(derived.MethodTableAt(1).definingClass, &p.FindOrLoadClass("app/Base"));
    // Inherited fields come first.
    EXPECT_EQ(derived.FieldWordOffset("app/Derived", "x", "I"), 0);
    EXPECT_EQ(derived.FieldWordOffset("app/Derived", "y", "I"), 1);
    EError e = ErrorOf([&] { derived.RecordOffset("missing", "()V"); });
    EXPECT_TRUE(e.Is(JVM, 31));
    EXPECT_EQ(std::string(e.Message()), "Cannot find linked method (app/Derived.missing).");
}

TEST(ClassTables, ClassThatExtendsItselfIsAnErrorNotARecursion)
{
    TempDir dir;
    ClassFileBuilder b;
    int self = b.Class("T");
    // The superclass index is the class itself, so building the tables must find the cycle and
    // throw JVM 20.
    b.U16(0x21).U16(self).U16(self).U16(0).U16(0).U16(0);
    ClassFileBuilder::Write(dir.path / "T.class", b.Build());
    Provider p(dir.path.string());
    EXPECT_ERROR(p.FindOrLoadClass("T").BuildTables(p), JVM, 20);
}

// A class of bodiless methods with the given descriptors and flags.
struct MethodSpec {
    const char* descriptor;
    int flags;
    int words;   // expected ParameterWords, -1: JVM-22
};

TEST(ClassTables, ParameterWordsWalkTheDescriptor)
{
    // References and arrays count one word, J and D two; an instance method adds one for this, so
    // the first descriptor gives 1 + 1 + 1 = 3 static and 4 as instance.
    const MethodSpec cases[] = {
        {"(I[JLjava/lang/String;)V", ACC_STATIC, 3},
        {"(I[JLjava/lang/String;)V", 0, 4},
        {"(JD)V", ACC_STATIC, 4},
        {"()V", 0, 1},
        {"([[Ljava/lang/Object;[[[BZ)I", ACC_STATIC, 3},
        {"(BCFISZ)V", ACC_STATIC, 6},
        {"(Q)V", ACC_STATIC, -1},
        {"(Ljava/lang/String", ACC_STATIC, -1},
        {"([", ACC_STATIC, -1},
        {"(I", ACC_STATIC, -1},
        {"I)V", ACC_STATIC, -1},
    };
    TempDir dir;
    ClassFileBuilder b;
    int self = b.Class("T"), super = b.Class("java/lang/Object"), name = b.Utf8("m");
    std::vector<int> types;
    for (const MethodSpec& m : cases) types.push_back(b.Utf8(m.descriptor));
    b.U16(0x21).U16(self).U16(super).U16(0).U16(0).U16(static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        b.U16(cases[i].flags | ACC_NATIVE).U16(name).U16(types[i]).U16(0);
    ClassFileBuilder::Write(dir.path / "T.class", b.Build());
    CJavaClass c("T", dir.path.string());
    c.Load();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].words >= 0) {
            // The method index is the case's position, since methods were written in case order.
            EXPECT_EQ(c.ParameterWords(static_cast<int>(i)), cases[i].words) << cases[i].descriptor;
        } else {
            EError e = ErrorOf([&] { c.ParameterWords(static_cast<int>(i)); });
            EXPECT_TRUE(e.Is(JVM, 22)) << cases[i].descriptor;
        }
    }
    // Index 6 is the (Q)V case; the message quotes the bad letter and the method's name.
    EError e = ErrorOf([&] { c.ParameterWords(6); });
    EXPECT_EQ(std::string(e.Message()), "Unknown parameter (`Q') in definition of method `m'.");
}

TEST(ClassTables, TypeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"I", "int"}, {"[[B", "byte[][]"}, {"Ljava/lang/String;", "java.lang.String"},
        {"Z", "boolean"}, {"[Lapp/W;", "app.W[]"}, {"J", "long"}, {"C", "char"},
    };
    for (const auto& [descriptor, name] : cases)
        EXPECT_EQ(CJavaClass::TypeName(descriptor), name);
    // V, a class name without its ';' and an unknown letter each give JVM 25.
    for (const char* bad : {"V", "Ljava/lang/String", "X"}) {
        EError e = ErrorOf([&] { CJavaClass::TypeName(bad); });
        EXPECT_TRUE(e.Is(JVM, 25)) << bad;
    }
    EXPECT_EQ(std::string(ErrorOf([] { CJavaClass::TypeName("V"); }).Message()), "Unknown parameter (`V').");
}

} // namespace

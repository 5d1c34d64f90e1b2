/*
 * Indexes the compiled classes found under a list of folders, for lookups by full or simple name
 * and of the members a program may use, inherited ones included. Refresh walks each folder's
 * .class files and reuses an earlier entry when the file's modification time and size are
 * unchanged; only changed or new files are read again. A class's name is its path relative to its
 * folder, slash-separated and without ".class". Members climbs the superclass chain through the
 * name table that Refresh built.
 */
#include "TClassIndex.h"

#include "CJavaClass.h"
#include "EError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// "java.lang.String[]" reads as "String[]".
QString SimpleTypeName(const std::string& descriptor)
{
    const QString dotted = QString::fromStdString(CJavaClass::TypeName(descriptor));
    // Without a dot, lastIndexOf gives -1 and the whole name is kept.
    return dotted.mid(dotted.lastIndexOf('.') + 1);
}

} // namespace

// The new list takes effect at the next Refresh.
void TClassIndex::SetFolders(const QStringList& list)
{
    folders = list;
}

void TClassIndex::Refresh()
{
    // seen becomes the new file table, so entries for deleted files, or files no longer under any
    // folder, drop out.
    QHash<QString, FileEntry> seen;
    byName.clear();
    for (const QString& folder : std::as_const(folders)) {
        const QDir root(folder);
        if (folder.isEmpty() || !root.exists())
            continue;
        QDirIterator it(folder, {"*.class"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (seen.contains(path))
                continue;   // a folder listed twice, or below another one
            // An unknown path gives a default entry whose invalid time forces a read.
            FileEntry entry = files.value(path);
            if (!entry.modified.isValid() || entry.modified != info.lastModified() ||
                entry.size != info.size()) {
                // For example, root/com/x/Foo.class becomes "com/x/Foo".
                QString name = root.relativeFilePath(path);
                name.chop(6);   // ".class"
                // A failed read stores a null info. It stays cached and is not retried until the
                // file's time or size changes.
                entry = {info.lastModified(), info.size(), ReadClass(path, name)};
            }
            // When two folders hold the same class name, the one met first in folder order wins.
            if (entry.info && !byName.contains(entry.info->name))
                byName.insert(entry.info->name, entry.info);
            seen.insert(path, entry);
        }
    }
    files = std::move(seen);
}

// Files that cannot be opened or exceed 1 MiB give null, and so does any EError while parsing,
// including one from ReadMethodDescriptor, which drops the whole class.
std::shared_ptr<TClassInfo> TClassIndex::ReadClass(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return nullptr;
    const QByteArray bytes = file.readAll();
    try {
        CJavaClass read(name.toStdString(), std::string());
        read.LoadFrom(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), path.toStdString());
        auto info = std::make_shared<TClassInfo>();
        info->name = name;
        // "com/x/Foo" gives "Foo" and "com.x". For "Foo", lastIndexOf is -1, the max clamps it to
        // 0, and the package is empty.
        info->simpleName = name.mid(name.lastIndexOf('/') + 1);
        info->packageName = name.left(std::max<qsizetype>(0, name.lastIndexOf('/'))).replace('/', '.');
        info->superName = QString::fromStdString(read.SuperclassName());
        // What a program may use: the public members; of a class of the program's own
        // (unnamed) package, every member but the private ones.
        const bool ownPackage = info->packageName.isEmpty();
        const auto usable = [ownPackage](std::uint16_t flags) {
            return (flags & ACC_PUBLIC) || (ownPackage && !(flags & ACC_PRIVATE));
        };
        for (int i = 0; i < read.FieldCount(); ++i) {
            if (!usable(read.FieldAccessFlags(i)))
                continue;
            info->members.push_back({QString::fromStdString(read.FieldName(i)),
                                     SimpleTypeName(read.FieldDescriptor(i)), QString(), false,
                                     read.IsStaticField(i)});
        }
        for (int i = 0; i < read.MethodCount(); ++i) {
            const std::string& method = read.MethodName(i);
            // Names starting with '<' are the constructors and the static initializer.
            if (!usable(read.MethodAccessFlags(i)) || method.front() == '<')
                continue;   // not for the program, a constructor or the static initializer
            TMemberInfo member{QString::fromStdString(method), {}, {}, true, read.IsStaticMethod(i)};
            ReadMethodDescriptor(read.MethodDescriptor(i), &member.parameters, &member.type);
            info->members.push_back(member);
        }
        return info;
    } catch (const EError&) {
        return nullptr;
    }
}

// Splits a method descriptor into parameter types and a return type. For
// "(I[Ljava/lang/String;)V", the first piece is "I" (p and end both 1). Then '[' moves end to the
// 'L', and find moves it to the ';', giving the piece "[Ljava/lang/String;". At ')' the loop
// stops, the text after it is "V", and the return type is "void". Each piece is shown by its
// simple name, joined as "(a, b)".
void TClassIndex::ReadMethodDescriptor(const std::string& descriptor, QString* parameters,
                                       QString* returnType)
{
    QStringList types;
    std::size_t p = 1;   // after "("
    while (p < descriptor.size() && descriptor[p] != ')') {
        std::size_t end = p;
        while (end < descriptor.size() && descriptor[end] == '[')
            ++end;
        if (end < descriptor.size() && descriptor[end] == 'L')
            end = descriptor.find(';', end);
        // A class type with no ';', or a descriptor that ends before ')', throws.
        if (end == std::string::npos || end >= descriptor.size())
            throw EError(JVM, 22);
        types << SimpleTypeName(descriptor.substr(p, end - p + 1));
        p = end + 1;
    }
    // Checked after the loop: the descriptor must open with '(' and p must stand on the closing
    // ')'.
    if (descriptor.empty() || descriptor[0] != '(' || p >= descriptor.size())
        throw EError(JVM, 22);
    const std::string result = descriptor.substr(p + 1);
    *parameters = "(" + types.join(", ") + ")";
    *returnType = result == "V" ? QString("void") : SimpleTypeName(result);
}

// Sorting by simple name and then by full name gives classes that share a simple name a stable
// order.
std::vector<const TClassInfo*> TClassIndex::Classes() const
{
    std::vector<const TClassInfo*> list;
    for (const auto& info : byName)
        list.push_back(info.get());
    std::sort(list.begin(), list.end(), [](const TClassInfo* a, const TClassInfo* b) {
        return std::tie(a->simpleName, a->name) < std::tie(b->simpleName, b->name);
    });
    return list;
}

// The list is rebuilt and sorted on each call, so among equal simple names the smallest full name
// wins.
const TClassInfo* TClassIndex::FindSimple(const QString& simpleName) const
{
    for (const TClassInfo* info : Classes())
        if (info->simpleName == simpleName)
            return info;
    return nullptr;
}

// Starts with the class's own members, then each superclass found in the index, and stops at one
// that is not indexed. A key of name, parameters and kind lets a subclass member hide the same one
// further up. Fields have no parameters, so a field and a method with the same name stay distinct.
std::vector<TMemberInfo> TClassIndex::Members(const TClassInfo& info) const
{
    std::vector<TMemberInfo> members;
    QSet<QString> declared;
    QSet<QString> visited;
    for (const TClassInfo* c = &info; c && !visited.contains(c->name);
         c = byName.value(c->superName).get()) {
        visited.insert(c->name);   // a damaged hierarchy that loops ends here
        for (const TMemberInfo& member : c->members) {
            const QString key = member.name + member.parameters + (member.isMethod ? "m" : "f");
            if (declared.contains(key))
                continue;
            declared.insert(key);
            members.push_back(member);
        }
    }
    return members;
}

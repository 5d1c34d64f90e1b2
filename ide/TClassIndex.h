// TClassIndex: the classes a program can use, as completion offers them: every class
// file below a list of folders (the module's class library, the class path, the
// program's own folder), read with the class reader, with its fields and methods and
// their signatures. Never the JDK's classes: the module has none of them.
//
// Refresh walks the folders and reads only class files that are new or changed since
// the last walk, so calling it before each completion is cheap. Only what a program may
// use is kept: public members, and the non-private ones of the program's own package. A class file the reader
// rejects is left out without a message: completion is a help, not a check. A class of
// the same name in an earlier folder hides a later one, as on a class path.
// UI thread only.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TMemberInfo {
    QString name;
    QString type;        // field type or return type, simple names: "int", "String[]"
    QString parameters;  // "(int, String)" for a method, empty for a field
    bool isMethod = false;
    bool isStatic = false;
};

struct TClassInfo {
    QString name;        // internal: "brelk/core/Uart"
    QString simpleName;  // "Uart"
    QString packageName; // "brelk.core"
    QString superName;   // internal, empty for the root class
    std::vector<TMemberInfo> members;
};

class TClassIndex {
public:
    void SetFolders(const QStringList& folders);
    const QStringList& Folders() const { return folders; }
    void Refresh();

    // By simple name, in name order.
    std::vector<const TClassInfo*> Classes() const;
    const TClassInfo* FindSimple(const QString& simpleName) const;
    // The class's members and those it inherits; an inherited member that the class
    // declares again (same name and parameters) is left out.
    std::vector<TMemberInfo> Members(const TClassInfo& info) const;

    // "(I[BLjava/lang/String;)V" as "(int, byte[], String)" and "void".
    static void ReadMethodDescriptor(const std::string& descriptor, QString* parameters,
                                     QString* returnType);

private:
    struct FileEntry {
        QDateTime modified;
        qint64 size = 0;
        std::shared_ptr<TClassInfo> info;   // null when the reader rejected the file
    };
    static std::shared_ptr<TClassInfo> ReadClass(const QString& path, const QString& name);

    QStringList folders;
    QHash<QString, FileEntry> files;                      // by class file path
    QHash<QString, std::shared_ptr<TClassInfo>> byName;   // by internal name
};

/*
 * Works out completion entries from the text before the caret and a TClassIndex. CompleteAt first
 * tries a dotted chain. It resolves the first name as a class, or through DeclaredType as a
 * variable's declared class, then follows each further name as a field. MemberEntries lists the
 * members found; with no chain, classes are listed by simple name. CompletionInsertText turns a
 * chosen entry back into text to insert.
 */
#include "CompletionList.h"

#include "TClassIndex.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The class a variable was declared with, by the last declaration before the caret.
const TClassInfo* DeclaredType(const TClassIndex& index, const QString& text, const QString& variable)
{
    // Matches an identifier, blanks, the variable, then one of = ; , ) so "Uart u = x" and "(Uart
    // u)" both match. The last match the index can find wins; one it cannot find leaves the
    // earlier result.
    const QRegularExpression declaration(
        "\\b([A-Za-z_$][\\w$]*)\\s+" + QRegularExpression::escape(variable) + "\\s*[=;,)]");
    const TClassInfo* found = nullptr;
    auto matches = declaration.globalMatch(text);
    while (matches.hasNext())
        if (const TClassInfo* type = index.FindSimple(matches.next().captured(1)))
            found = type;
    return found;
}

// After a class name its static members, after a value (a variable, a field) the
// members of its object.
QStringList MemberEntries(const TClassIndex& index, const TClassInfo& type, bool afterClassName,
                          const QString& prefix)
{
    QStringList entries;
    for (const TMemberInfo& member : index.Members(type)) {
        // isStatic must equal afterClassName: only static members after a class name, only
        // instance members after a value.
        if (member.isStatic != afterClassName || !member.name.startsWith(prefix))
            continue;
        entries << member.name + member.parameters + " : " + member.type;
    }
    return entries;
}

} // namespace

TCompletion CompleteAt(const TClassIndex& index, const QString& textBeforeCaret)
{
    // For "System.out.pr" the chain is "System.out." and the prefix "pr", so two characters get
    // replaced. A word with no dot before it falls to the class list.
    static const QRegularExpression chain("((?:[A-Za-z_$][\\w$]*\\s*\\.\\s*)+)([\\w$]*)$");
    static const QRegularExpression word("[\\w$]*$");
    TCompletion completion;
    const QRegularExpressionMatch qualified = chain.match(textBeforeCaret);
    if (qualified.hasMatch()) {
        const QString prefix = qualified.captured(2);
        completion.prefixLength = static_cast<int>(prefix.size());
        QStringList names = qualified.captured(1).split('.', Qt::SkipEmptyParts);
        for (QString& name : names)
            name = name.trimmed();
        // The first name is a class (static members) or a variable (all members).
        const TClassInfo* type = index.FindSimple(names.first());
        bool staticOnly = type != nullptr;
        if (!type)
            type = DeclaredType(index, textBeforeCaret.left(qualified.capturedStart()), names.first());
        // Each further name must be a non-method member of the current type whose type the index
        // knows; otherwise type becomes null and nothing is offered.
        for (qsizetype i = 1; type && i < names.size(); ++i) {
            const std::vector<TMemberInfo> members = index.Members(*type);
            auto field = std::find_if(members.begin(), members.end(), [&](const TMemberInfo& m) {
                return !m.isMethod && m.name == names[i];
            });
            type = field == members.end() ? nullptr : index.FindSimple(field->type);
            staticOnly = false;
        }
        if (type)
            completion.entries = MemberEntries(index, *type, staticOnly, prefix);
    } else {
        const QString prefix = word.match(textBeforeCaret).captured(0);
        completion.prefixLength = static_cast<int>(prefix.size());
        for (const TClassInfo* info : index.Classes())
            if (info->simpleName.startsWith(prefix))
                completion.entries << info->simpleName + "  " + info->packageName;
    }
    // The list finds what is typed next by its order.
    completion.entries.sort(Qt::CaseSensitive);
    completion.entries.removeDuplicates();
    return completion;
}

QString CompletionInsertText(const QString& entry)
{
    // Takes the leading word and an optional "(": "send(int) : void" gives "send(", "out :
    // PrintStream" gives "out", "Uart  brelk.core" gives "Uart".
    static const QRegularExpression name("^[\\w$]+\\(?");
    return name.match(entry).captured(0);
}

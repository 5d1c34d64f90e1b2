// What completion offers at the caret, worked out from the text before it and the
// class index. After "Name." (or a chain such as "System.out."): the static members of
// the class Name, or the instance members of the type a variable Name was declared
// with, or of the field the chain ends in. Otherwise: the classes whose simple names begin with the
// word before the caret. Nothing is guessed beyond that: an expression the rules cannot
// follow offers nothing.
#pragma once

#include <QString>
#include <QStringList>

class TClassIndex;

struct TCompletion {
    int prefixLength = 0;   // characters before the caret that the chosen entry replaces
    QStringList entries;    // in list order: "Uart  brelk.core", "send(int) : void", "out : PrintStream"
};

TCompletion CompleteAt(const TClassIndex& index, const QString& textBeforeCaret);
// What an entry puts into the file: the name, with "(" after a method's.
QString CompletionInsertText(const QString& entry);

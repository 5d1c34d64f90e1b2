// One line of the status list; it owns the record the line points at, so emptying the
// list frees them.
#pragma once

#include "TLineInfo.h"

#include <QListWidgetItem>

#include <memory>

class TStatusItem : public QListWidgetItem {
public:
    TStatusItem(const QString& text, std::unique_ptr<TLineInfo> info)
        : QListWidgetItem(text), record(std::move(info))
    {
    }
    std::unique_ptr<TLineInfo> record;
};

#include "LinkThread.h"

#include "EError.h"

LinkThread::LinkThread(Body body_, QObject* parent) : QThread(parent), body(std::move(body_))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void LinkThread::StartBuild(bool debug_, bool skipDownload_)
{
    debug = debug_;
    skipDownload = skipDownload_;
    start();
}

void LinkThread::CheckCancel()
{
    if (isInterruptionRequested())
        throw EError(IDE, 45);
}

void LinkThread::SetProgressMax(int value)
{
    emit ProgressMaxChanged(value);
}

void LinkThread::SetProgressPosition(int value)
{
    emit ProgressPositionChanged(value);
}

void LinkThread::SetStage(const QString& text)
{
    emit StageChanged(text);
}

void LinkThread::run()
{
    body(*this);
}

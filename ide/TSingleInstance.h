// TSingleInstance: one IDE per user, desktop session and display. The first instance
// listens on a local socket named after "CorvaneMutex", the user's id, the session's
// runtime folder and the display, reachable by that user only; a second start
// sends its argument list and its working folder there and exits. The first instance
// receives them on its UI thread (ArgumentsReceived) and opens the files.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // An empty name means the per-user default.
    explicit TSingleInstance(QString name = QString(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultName();
    const QString& Name() const { return name; }

    // Sends the arguments to a running instance; true when it took them.
    bool HandOff(const QStringList& arguments, const QString& workingFolder);
    // Becomes the running instance; false when another one answers on the name.
    bool Listen();

signals:
    void ArgumentsReceived(const QStringList& arguments, const QString& workingFolder);

private:
    void Accept();
    QString name;
    QLocalServer* server = nullptr;
};

#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One Nimbrel process per store, so two processes never write the store and the defaults at
// once. The first process takes a lock and listens on a local socket, both in a folder only
// the user can enter; a later process finds the socket, asks the running one for a new main
// window and ends. The listener answers only processes of the same user.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        // This process is the one instance: it listens for the others.
        primary,
        // The running instance opened a window for this launch; this process should end.
        handedOver,
        // The running instance holds the lock but did not answer in time.
        noAnswer,
        // The lock or the socket could not be set up in the folder.
        failed,
    };

    // `folder` must be private to the user (see privateRuntimeFolder()); `name` tells apart
    // the instances of different stores (see nameFor()).
    SingleInstance(QString folder, QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance or hands over to the running one, waiting at most `timeoutMs` for
    // a running instance that is still starting up or busy. Blocks; call once.
    Outcome start(int timeoutMs = 5000);

    // Only the lock, without listening: for a tool that writes the store and must not run
    // while the application does. False when the application (or another tool) holds it.
    bool lockWithoutListening();

    // The folder for the lock and the socket: "nimbrel" in the session's runtime folder
    // (`runtimeDir`, normally XDG_RUNTIME_DIR) when that is the user's own and closed to
    // others, else "nimbrel-<uid>" in `temporaryDir`. The folder is made with mode 0700; one
    // that exists already must be a real folder of the user's with no access for anyone else.
    // None when no such folder can be had.
    static std::optional<QString> privateRuntimeFolder(
        const std::optional<QString> &runtimeDir, const QString &temporaryDir);
    // The same for this process's environment.
    static std::optional<QString> privateRuntimeFolder();

    // The instance name for a store file and a defaults file.
    static QString nameFor(const QString &storePath, const QString &defaultsPath);

    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked for a main window.
    void newWindowRequested();

private:
    bool handOver(int timeoutMs);
    void answer(QLocalSocket *socket);
    // The lock is an flock() on a file of the folder: the system releases it when the process
    // ends, however it ends, so a crashed instance never leaves a lock behind.
    enum class Lock { taken, heldElsewhere, failed };
    Lock takeLock();

    QString m_folder;
    QString m_name;
    int m_lockFile = -1;
    QLocalServer *m_server = nullptr;
};

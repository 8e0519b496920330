/*
 * Lets one process hold a lock file and passes later launches to it over a local socket. start()
 * first tries to hand over and only then tries the lock; with the lock it listens, and while
 * another process holds it, it pauses and tries again. On the listening side answer() checks the
 * peer, reads one line, replies and emits newWindowRequested(). Lock and socket paths both come
 * from m_folder and m_name, so two processes meet only when built with the same two values.
 */
#include "App/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The newline ends the message: answer() waits for a whole line before it compares.
const QByteArray request = QByteArrayLiteral("new-window\n");
const QByteArray reply = QByteArrayLiteral("ok\n");
constexpr int answerTimeoutMs = 5000;

// A folder of the user's own that no one else may enter; made when missing.
bool isPrivateFolder(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    // A folder that exists already is no failure here; the checks below decide whether it will do.
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    { };
    // lstat() does not follow a symbolic link, so a link to a folder fails the S_ISDIR test.
    if (::lstat(native.constData(), &info) != 0)
        return false;
    // No permission bit may be set for group or others: 0700 & 077 is 0 and passes, 0750 & 077 is
    // 050 and fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Whether the process at the other end of the socket runs as this user.
bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred credentials
    { };
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && size == sizeof credentials && credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_name(std::move(name))
{ }

SingleInstance::~SingleInstance()
{
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

SingleInstance::Lock SingleInstance::takeLock()
{
    // A second flock() through a new descriptor would conflict with the lock this object holds
    // already, so a repeated call must end here.
    if (m_lockFile >= 0)
        return Lock::taken;
    const QByteArray path
        = QFile::encodeName(m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // O_CLOEXEC keeps the descriptor out of programs this process starts; one that inherited it
    // would keep the lock alive after this process ended. O_NOFOLLOW refuses a symbolic link in
    // the lock file's place.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close(), which may change it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Lock::heldElsewhere : Lock::failed;
    }
    // The descriptor stays open for the object's lifetime, because closing it gives up the lock.
    m_lockFile = fd;
    return Lock::taken;
}

QString SingleInstance::socketPath() const
{
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
}

std::optional<QString> SingleInstance::privateRuntimeFolder(
    const std::optional<QString> &runtimeDir, const QString &temporaryDir)
{
    // A missing, relative or shared runtime folder leads to the temporary one. Once the runtime
    // folder is accepted there is no way back: if its subfolder is unsuitable, the result is none.
    if (runtimeDir && QDir::isAbsolutePath(*runtimeDir) && isPrivateFolder(*runtimeDir, false)) {
        const QString folder = *runtimeDir + QStringLiteral("/nimbrel");
        return isPrivateFolder(folder, true) ? std::optional<QString>(folder) : std::nullopt;
    }
    const QString folder = temporaryDir + QStringLiteral("/nimbrel-") + QString::number(::getuid());
    return isPrivateFolder(folder, true) ? std::optional<QString>(folder) : std::nullopt;
}

std::optional<QString> SingleInstance::privateRuntimeFolder()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return privateRuntimeFolder(
        runtimeDir.isEmpty() ? std::nullopt : std::optional<QString>(runtimeDir), QDir::tempPath());
}

QString SingleInstance::nameFor(const QString &storePath, const QString &defaultsPath)
{
    // The separator keeps pairs apart that would otherwise join to the same text, such as "/a"
    // with "b/c" and "/ab" with "/c".
    const QByteArray key = (storePath + QLatin1Char('\n') + defaultsPath).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    // Sixteen hex digits, 64 bits of the hash, keep the name short; the path of a Unix socket has
    // a small length limit.
    return QStringLiteral("instance-") + QString::fromLatin1(digest.left(16));
}

SingleInstance::Outcome SingleInstance::start(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Each try gets at least 100 ms, even when the deadline is nearly or fully used up.
        if (handOver(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 100))))
            return Outcome::handedOver;
        const Lock lock = takeLock();
        // Only the holder of the lock gets here, so the socket file removed next cannot belong to
        // another instance that is listening.
        if (lock == Lock::taken) {
            // A socket left by an instance that ended without closing it answers no one.
            QLocalServer::removeServer(socketPath());
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            if (!m_server->listen(socketPath()))
                return Outcome::failed;
            connect(m_server, &QLocalServer::newConnection, this, [this] {
                // One signal may stand for several waiting connections, so the queue is emptied.
                while (QLocalSocket *socket = m_server->nextPendingConnection())
                    answer(socket);
            });
            return Outcome::primary;
        }
        if (lock == Lock::failed)
            return Outcome::failed;
        // The running instance is still starting, or between its lock and its socket.
        if (deadline.hasExpired())
            return Outcome::noAnswer;
        QThread::msleep(50);
    }
}

bool SingleInstance::lockWithoutListening()
{
    return takeLock() == Lock::taken;
}

bool SingleInstance::handOver(int timeoutMs)
{
    // Uses the blocking waits of the socket, so it works before the event loop runs.
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The reply may come in pieces: after "o" the next read asks for the two bytes still due. A
    // timeout or a closed connection ends the loop early, and the short answer then counts as no
    // hand-over.
    QByteArray answered;
    while (answered.size() < reply.size() && socket.waitForReadyRead(timeoutMs))
        answered += socket.read(reply.size() - answered.size());
    return answered == reply;
}

void SingleInstance::answer(QLocalSocket *socket)
{
    // The socket deletes itself once disconnected. It is also the context of the timer below, so
    // the timeout is dropped with it and never touches a deleted socket.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A launch asks at once; a connection that says nothing is dropped.
    QTimer::singleShot(answerTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    const auto readRequest = [this, socket] {
        // Without a full line the socket stays open and the next readyRead tries again, unless
        // more than the request's 11 bytes have piled up.
        if (!socket->canReadLine()) {
            // Nothing sends more than one short line.
            if (socket->bytesAvailable() > request.size()) {
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
        if (socket->readLine(request.size() + 1) == request) {
            // The reply is sent before the signal, so the other process need not wait while a slot
            // opens the window.
            socket->write(reply);
            socket->flush();
            Q_EMIT newWindowRequested();
        }
        // Closes after pending data is written, which leads to the disconnected signal and the
        // deletion above. A line that is not the request ends here too, without a reply.
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, readRequest);
    // Data that arrived before the connection was made raises no new readyRead by itself, so it is
    // read here.
    if (socket->bytesAvailable() > 0)
        readRequest();
}

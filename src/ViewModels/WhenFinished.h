#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <utility>

// Calls `continuation(future)` on the main thread, from its event loop, once `future` has
// finished, unless `context` (an object of the main thread) is gone by then. The future
// returned finishes when the continuation has returned, and holds what it threw. As with
// QFuture::then, a future cancelled without an error calls nothing; the future returned is then
// cancelled, as it is when `context` has gone.
//
// QFuture::then(context, ...) itself calls the continuation at once, inside then(), when the
// future has already finished by the time then() is called on context's thread. Work that
// ends quickly would then publish its outcome before the call that started it returns, and
// ahead of what the worker posted to the main thread before it finished (a scanner's last
// field changes). Qt 6.4 also runs a continuation twice, and crashes, when then() is called
// just as the work finishes on another thread. So a watcher is told instead: its news of the
// end is an event posted when the future finishes, so it comes after everything posted before
// and never inside this call.
namespace whenFinishedDetail {

// Whether a finished future ended with an error (an error marks it cancelled as well).
template<typename T> bool holdsError(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
        return true;
    }
    return false;
}

// Ends the promise cancelled: there was nothing to hand on.
inline void endCancelled(QPromise<void> &promise)
{
    promise.future().cancel();
    promise.finish();
}

} // namespace whenFinishedDetail

template<typename T, typename Continuation>
QFuture<void> whenFinished(QFuture<T> future, QObject *context, Continuation continuation)
{
    Q_ASSERT(context->thread() == QThread::currentThread());
    Q_ASSERT(context->thread() == QCoreApplication::instance()->thread());
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> ended = promise->future();

    // The watcher has no parent and deletes itself once told: a watcher destroyed along with
    // its context could be destroyed while Qt drops that context's events, under the event
    // queue's lock, which the watcher's own clean-up needs.
    auto *watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
        [watcher, promise, target = QPointer<QObject>(context),
            continuation = std::move(continuation)]() mutable {
            watcher->deleteLater();
            QFuture<T> done = watcher->future();
            if (!target || (done.isCanceled() && !whenFinishedDetail::holdsError(done))) {
                whenFinishedDetail::endCancelled(*promise);
                return;
            }
            try {
                continuation(std::move(done));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    watcher->setFuture(std::move(future));
    return ended;
}

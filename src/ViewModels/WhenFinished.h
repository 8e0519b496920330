#pragma once

#include <QCoreApplication>
#include <QFuture>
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
// field changes). Here the continuation always runs from an event posted once the future has
// finished, so after everything posted before, and never inside this call.
template<typename T, typename Continuation>
QFuture<void> whenFinished(QFuture<T> future, QObject *context, Continuation continuation)
{
    Q_ASSERT(context->thread() == QThread::currentThread());
    Q_ASSERT(context->thread() == QCoreApplication::instance()->thread());
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> ended = promise->future();

    // Runs where the future finishes, or here when it has finished already. The event goes to
    // the application object, which outlives `context`: a destroyed context's own events
    // would be dropped under the event queue's lock, which nothing they hold may need. An
    // unfinished promise that is let go of ends cancelled.
    future.then(QtFuture::Launch::Sync,
        [promise, target = QPointer<QObject>(context), continuation = std::move(continuation)](
            QFuture<T> done) mutable {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [promise = std::move(promise), target = std::move(target),
                    continuation = std::move(continuation), done = std::move(done)]() mutable {
                    if (!target)
                        return;
                    try {
                        continuation(std::move(done));
                    } catch (...) {
                        promise->setException(std::current_exception());
                    }
                    promise->finish();
                },
                Qt::QueuedConnection);
        });
    return ended;
}

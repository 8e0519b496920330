/*
 * Checks whenFinished, which runs a continuation for a context object once a future has ended and
 * returns a future for the continuation itself. The tests pin down that the continuation runs from
 * the event loop, behind events the work had already posted, how errors and cancellation travel to
 * the returned future, and what happens when the context dies first.
 */
#include "ViewModels/WhenFinished.h"

#include "support/Gate.h"
#include "support/WidgetTestHelpers.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nimbrel::test::waitUntil;

// Work on the worker pool that posts one change to the main thread before it delivers, as
// the scanner does with its last progress.
QFuture<int> workThatPostsThenDelivers(
    std::shared_ptr<std::vector<std::string>> seen, nimbrel::test::Gate *gate)
{
    // Shared because QPromise can't be copied, while the pool takes the job as a copyable
    // function. The job's copy also keeps the promise alive until it has finished.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    QThreadPool::globalInstance()->start([promise, seen, gate] {
        if (gate != nullptr)
            gate->pass();
        // Queued before the result is delivered; the order of these two steps is what the test
        // relies on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [seen] { seen->push_back("posted"); },
            Qt::QueuedConnection);
        promise->addResult(7);
        promise->finish();
    });
    return future;
}

TEST(WhenFinished, RunsTheContinuationFromTheEventLoopAfterWhatTheWorkPostedFirst)
{
    for (const bool endedBeforehand : {true, false}) {
        SCOPED_TRACE(endedBeforehand ? "work that has ended already" : "work still running");
        QObject context;
        const auto seen = std::make_shared<std::vector<std::string>>();
        nimbrel::test::Gate gate;
        QFuture<int> work = workThatPostsThenDelivers(seen, endedBeforehand ? nullptr : &gate);
        if (endedBeforehand)
            work.waitForFinished(); // without handling the posted change
        else
            gate.waitUntilReached();

        const QFuture<void> ended = whenFinished(work, &context, [seen](QFuture<int> done) {
            seen->push_back("continuation " + std::to_string(done.result()));
        });
        // Holds in both passes: even when the work has ended, its posted change still waits in the
        // queue because no events have been handled.
        EXPECT_TRUE(seen->empty()) << "ran inside the call";
        gate.release();

        ASSERT_TRUE(waitUntil([&] { return ended.isFinished(); }));
        EXPECT_EQ(*seen, (std::vector<std::string> {"posted", "continuation 7"}));
        EXPECT_FALSE(ended.isCanceled());
    }
}

TEST(WhenFinished, HandsOnErrorsAndSkipsCancelledWork)
{
    QObject context;

    // The work's error reaches the continuation; the continuation's own ends the future.
    QPromise<int> failing;
    failing.start();
    failing.setException(std::make_exception_ptr(std::runtime_error("denied")));
    failing.finish();
    std::string caught;
    QFuture<void> rethrown = whenFinished(failing.future(), &context, [&](QFuture<int> done) {
        try {
            done.result();
        } catch (const std::runtime_error &error) {
            caught = error.what();
        }
        // Leaves the continuation after the work's error was caught, so the returned future must
        // carry this error and not "denied".
        throw std::logic_error("continuation failed");
    });
    ASSERT_TRUE(waitUntil([&] { return rethrown.isFinished(); }));
    EXPECT_EQ(caught, "denied");
    // Waiting on a future that holds an exception throws it again.
    EXPECT_THROW(rethrown.waitForFinished(), std::logic_error);

    // Work cancelled without an error has nothing to hand on.
    QPromise<int> cancelled;
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    bool called = false;
    const QFuture<void> skipped
        = whenFinished(cancelled.future(), &context, [&](QFuture<int>) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return skipped.isFinished(); }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(skipped.isCanceled());
}

TEST(WhenFinished, AContextDestroyedFirstCancelsTheContinuation)
{
    QPromise<int> work;
    work.start();
    bool called = false;
    // Declared outside the block so that it outlives the context.
    QFuture<void> ended;
    {
        QObject context;
        ended = whenFinished(work.future(), &context, [&](QFuture<int>) { called = true; });
    }
    work.addResult(1);
    work.finish();
    // Gives a continuation that was queued by mistake the chance to run, so that called staying
    // false means something.
    QCoreApplication::processEvents();

    EXPECT_FALSE(called);
    EXPECT_TRUE(ended.isFinished());
    EXPECT_TRUE(ended.isCanceled());
}

} // namespace

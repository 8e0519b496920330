/*
 * Tests how the card moves between its states as a key is loaded, typed, saved and removed. The
 * card talks to a key store made of closures over the fixture's variables, so a test stages the
 * keyring through them and afterwards reads both the card and what reached the store. Delayed
 * actions are collected in a list instead of being run, which lets a test end the saved state at
 * the moment it chooses. The last test works without the fixture and waits in real time.
 */
#include "Views/APIKeyCardModel.h"

#include "support/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Status = APIKeyCardModel::Status;

// One provider's keyring entry, and a clock the test moves by hand.
class CardTest : public testing::Test
{
protected:
    // No value means an empty keyring entry. Writes and removals change it, so a card loaded later
    // sees what an earlier one did.
    std::optional<std::string> stored;
    // Keeps successful writes in order; storing the same key twice shows here but not in the
    // stored value.
    std::vector<std::string> saves;
    int removals = 0;
    // The store reads these flags at each call, so a test can flip one on a card that already
    // exists.
    bool failReads = false;
    bool failWrites = false;
    bool failRemovals = false;
    struct Timer
    {
        int milliseconds;
        std::function<void()> action;
    };
    std::vector<Timer> timers;

    // The closures capture the fixture, so a card must not outlive it. Cards held as locals of a
    // test body go first.
    std::unique_ptr<APIKeyCardModel> makeCard()
    {
        APIKeyCardModel::KeyStore keys {[this] {
                                            if (failReads)
                                                throw std::runtime_error(
                                                    "Keychain read failed (OSStatus -25308)");
                                            return stored;
                                        },
            [this](const std::string &key) {
                // Throws before anything is recorded, so a failed write leaves both the list of
                // saves and the stored key as they were.
                if (failWrites)
                    throw std::runtime_error("Keychain write failed (OSStatus -25308)");
                saves.push_back(key);
                stored = key;
            },
            [this] {
                if (failRemovals)
                    throw std::runtime_error("Keychain delete failed (OSStatus -25308)");
                ++removals;
                stored.reset();
            }};
        return std::make_unique<APIKeyCardModel>(
            keys, [this](int ms, QObject *, std::function<void()> action) {
                // The context object is ignored, so a collected action is not cancelled with its
                // card. Run one only while its card is alive.
                timers.push_back({ms, std::move(action)});
            });
    }
};

TEST_F(CardTest, ComingOnScreenShowsWhatTheKeyringHolds)
{
    stored = "sk-stored";
    auto card = makeCard();
    card->load();
    EXPECT_EQ(card->key(), QStringLiteral("sk-stored"));
    EXPECT_EQ(card->status(), Status::keyOnFile);
    EXPECT_FALSE(card->canSave());
    EXPECT_TRUE(card->showsRemove());

    // A keyring that cannot be read shows as no key, without a message.
    failReads = true;
    auto unreadable = makeCard();
    unreadable->load();
    EXPECT_EQ(unreadable->status(), Status::noKey);
    EXPECT_EQ(unreadable->key(), QString());
    EXPECT_FALSE(unreadable->showsRemove());
}

TEST_F(CardTest, SavingTrimsTheKeyAndSaysSavedForTwoSeconds)
{
    auto card = makeCard();
    card->load();
    // The no-break space before the newline means that trimming has to cover Unicode white space,
    // not just ASCII blanks.
    card->setKey(QStringLiteral("  sk-new\u00a0\n"));
    EXPECT_TRUE(card->canSave());
    card->save();
    EXPECT_EQ(saves, std::vector<std::string> {"sk-new"});
    EXPECT_EQ(card->key(), QStringLiteral("sk-new"));
    EXPECT_EQ(card->savedKey(), QStringLiteral("sk-new"));
    EXPECT_FALSE(card->canSave());
    EXPECT_EQ(card->status(), Status::justSaved);
    EXPECT_TRUE(card->showsRemove());
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].milliseconds, 2000);
    timers[0].action();
    EXPECT_EQ(card->status(), Status::keyOnFile);

    // Only white space: Save is enabled, but nothing is stored or shown.
    card->setKey(QStringLiteral(" \t "));
    EXPECT_TRUE(card->canSave());
    card->save();
    // Still one save and one timer from the first key: the blank one reached neither the store nor
    // the scheduler.
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_EQ(card->status(), Status::keyOnFile);
    EXPECT_EQ(timers.size(), 1u);
}

TEST_F(CardTest, ReturnStoresTheSameKeyAgainAndTheFirstTimerEndsSaved)
{
    stored = "sk-stored";
    auto card = makeCard();
    card->load();
    EXPECT_FALSE(card->canSave()) << "the button is disabled for the stored key";
    // save() writes even though canSave() is false; the disabled button is the only thing that
    // holds back a repeat.
    card->save();
    card->save();
    EXPECT_EQ(saves, (std::vector<std::string> {"sk-stored", "sk-stored"}));
    ASSERT_EQ(timers.size(), 2u) << "each save has its own timer";
    timers[0].action();
    EXPECT_EQ(card->status(), Status::keyOnFile) << "the first timer ends it, not the last";
}

TEST_F(CardTest, AFailedSaveStaysUntilASaveSucceedsOrTheKeyIsRemoved)
{
    stored = "sk-old";
    auto card = makeCard();
    card->load();
    failWrites = true;
    card->setKey(QStringLiteral("sk-new"));
    card->save();
    EXPECT_EQ(card->status(), Status::saveFailed);
    EXPECT_EQ(card->saveError(), QStringLiteral("Couldn't save to the keyring. Please try again."));
    // After a failed write the saved key and the typed key differ: the old one is still on file,
    // and the typed one stays for another try.
    EXPECT_EQ(card->savedKey(), QStringLiteral("sk-old"));
    EXPECT_EQ(card->key(), QStringLiteral("sk-new"));
    EXPECT_TRUE(timers.empty());

    card->setKey(QStringLiteral("sk-newer"));
    EXPECT_EQ(card->status(), Status::saveFailed) << "typing keeps the message";
    failWrites = false;
    card->save();
    EXPECT_EQ(card->status(), Status::justSaved);
    EXPECT_EQ(card->saveError(), std::nullopt);

    failWrites = true;
    card->setKey(QStringLiteral("sk-again"));
    card->save();
    // Writes still fail here, but removal has its own closure and succeeds, which clears the error
    // and the typed text.
    card->remove();
    EXPECT_EQ(card->status(), Status::noKey);
    EXPECT_EQ(card->key(), QString());
}

TEST_F(CardTest, RemovingThatFailsKeepsTheKeyAndSaysSo)
{
    stored = "sk-stored";
    auto card = makeCard();
    card->load();
    failRemovals = true;
    card->remove();
    // A failed removal shares its status with a failed save; the message tells them apart.
    EXPECT_EQ(card->status(), Status::saveFailed);
    EXPECT_EQ(card->saveError(),
        QStringLiteral("Couldn't remove the key from the keyring. Please try again."));
    EXPECT_EQ(card->savedKey(), QStringLiteral("sk-stored"));
    EXPECT_TRUE(card->showsRemove());
    EXPECT_EQ(stored, "sk-stored");

    failRemovals = false;
    card->remove();
    // One, although remove() ran twice: the first call threw before the count went up.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(card->status(), Status::noKey);
    EXPECT_FALSE(card->showsRemove());
    EXPECT_EQ(card->key(), QString());
}

TEST(APIKeyCardModel, ATimerOutlivingItsCardDoesNothing)
{
    std::optional<std::string> stored;
    // Without a scheduler argument the model uses its own default timer.
    auto card = std::make_unique<APIKeyCardModel>(APIKeyCardModel::KeyStore {
        [&] { return stored; }, [&](const std::string &key) { stored = key; }, [&] {}});
    card->setKey(QStringLiteral("sk-x"));
    card->save();
    card.reset();
    // The real timer would have fired after 2 s; its card is gone, and nothing happens.
    QTest::qWait(2100);
    EXPECT_EQ(stored, "sk-x");
}

} // namespace

#pragma once

#include "Models/AIProviderType.h"
#include "Views/APIKeyCardModel.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class UpdateController;

// The settings window: the region a new project starts with, the automatic update check with
// "Check Now" and the version, and the AI provider with its API key. Every control writes
// through at once; the window keeps nothing of its own.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    // What the key card shows of a provider, and its entry in the key store.
    struct ProviderDetails
    {
        QString maker;
        QString keyPrefix;
        QString model;
        // Where the provider's requests go, the one place the key is sent.
        QString host;
        APIKeyCardModel::KeyStore keys;
    };
    using Providers = std::function<ProviderDetails(AIProviderType)>;

    // The details of the application's own providers over the keyring.
    static ProviderDetails standardProvider(AIProviderType type);

    explicit SettingsView(UpdateController &updates, Providers providers = &standardProvider,
        APIKeyCardModel::Schedule schedule = {}, QWidget *parent = nullptr);

    AIProviderType selectedProvider() const { return m_selectedProvider; }
    // As a click on the provider's radio button: stores the choice and shows its card.
    void selectProvider(AIProviderType provider);

    APIKeyCardModel *card() const { return m_card; }
    QComboBox *regionPicker() const { return m_region; }
    QCheckBox *updateToggle() const { return m_checkForUpdates; }
    QPushButton *checkNowButton() const { return m_checkNow; }
    QLabel *versionLine() const { return m_version; }
    QLabel *providerSectionTitle() const { return m_providerTitle; }
    QLineEdit *keyField() const { return m_keyField; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }
    QLabel *statusLine() const { return m_statusText; }

Q_SIGNALS:
    // "Check Now": a check that reports its errors, then the update window.
    void checkNowRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeSection(const QString &title, QWidget *content, QLabel **titleLabel = nullptr);
    QWidget *makeGeneral();
    QWidget *makeUpdates();
    QWidget *makeProviderChoice();
    void makeCard();
    void showCard();
    void updateVersion();

    UpdateController &m_updates;
    Providers m_providers;
    APIKeyCardModel::Schedule m_schedule;
    AIProviderType m_selectedProvider;

    QComboBox *m_region = nullptr;
    QCheckBox *m_checkForUpdates = nullptr;
    QPushButton *m_checkNow = nullptr;
    QLabel *m_version = nullptr;
    QButtonGroup *m_providerGroup = nullptr;
    QLabel *m_providerTitle = nullptr;
    QVBoxLayout *m_cardHost = nullptr;
    QWidget *m_cardWidget = nullptr;
    APIKeyCardModel *m_card = nullptr;
    QLineEdit *m_keyField = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_statusSymbol = nullptr;
    QLabel *m_statusText = nullptr;
};

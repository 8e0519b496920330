#include "Views/SettingsView.h"

#include "DesignSystem/DSPaintedPanel.h"
#include "DesignSystem/DSSymbol.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ToQString.h"
#include "Models/AISettings.h"
#include "Models/AWSRegion.h"
#include "Platform/Defaults.h"
#include "Services/AI/AIAPIKeyStore.h"
#include "Services/AI/AIProviderFactory.h"
#include "Services/AI/ClaudeAPIProvider.h"
#include "Services/AI/OpenAICompatibleProvider.h"
#include "Services/Update/UpdateService.h"
#include "ViewModels/UpdateController.h"
#include "Views/Map/PlainLabel.h"
#include "Views/SystemTextStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QSize windowSize {480, 640};

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(
        text, SystemTextStyle::caption(parent), SystemTextStyle::secondary(parent), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsView::SettingsView(UpdateController &updates, Providers providers,
    APIKeyCardModel::Schedule schedule, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_providers(std::move(providers))
    , m_schedule(std::move(schedule))
    , m_selectedProvider(AISettings::load().providerType)
{
    setFixedSize(windowSize);

    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(24);
    sections->addWidget(makeSection(QStringLiteral("General"), makeGeneral()));
    sections->addWidget(makeSection(QStringLiteral("Updates"), makeUpdates()));
    sections->addWidget(makeSection(QStringLiteral("AI Provider"), makeProviderChoice()));
    auto *cardArea = new QWidget;
    m_cardHost = new QVBoxLayout(cardArea);
    m_cardHost->setContentsMargins(0, 0, 0, 0);
    sections->addWidget(
        makeSection(toQString(rawValue(m_selectedProvider)), cardArea, &m_providerTitle));
    sections->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll);

    makeCard();
    connect(&m_updates, &UpdateController::stateChanged, this, &SettingsView::updateVersion);
    updateVersion();
}

QWidget *SettingsView::makeSection(const QString &title, QWidget *content, QLabel **titleLabel)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *label = new QLabel(title, section);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemTextStyle::headline(this));
    layout->addWidget(label);
    layout->addWidget(content);
    if (titleLabel != nullptr)
        *titleLabel = label;
    return section;
}

QWidget *SettingsView::makeGeneral()
{
    auto *general = new QWidget;
    auto *layout = new QVBoxLayout(general);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Default AWS region"), general);
    m_region = new QComboBox(general);
    label->setBuddy(m_region);
    for (const AWSRegion region : allCases<AWSRegion>()) {
        m_region->addItem(toQString(displayName(region)) + QStringLiteral(" \u00b7 ")
                + toQString(rawValue(region)),
            toQString(rawValue(region)));
    }
    // A stored value that is no region code leaves no row chosen.
    m_region->setCurrentIndex(m_region->findData(toQString(
        Defaults::defaultRegionCode().value_or(std::string(rawValue(AWSRegion::usEast1))))));
    connect(m_region, &QComboBox::activated, this, [this](int index) {
        Defaults::setDefaultRegionCode(m_region->itemData(index).toString().toStdString());
    });
    row->addWidget(label);
    row->addWidget(m_region, 1);
    layout->addLayout(row);
    layout->addWidget(
        captionLabel(QStringLiteral("Preselected when you create a new project."), general));
    return general;
}

QWidget *SettingsView::makeUpdates()
{
    auto *updates = new QWidget;
    auto *layout = new QVBoxLayout(updates);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_checkForUpdates = new QCheckBox(QStringLiteral("Check for updates automatically"), updates);
    m_checkForUpdates->setChecked(Defaults::checkForUpdates());
    connect(m_checkForUpdates, &QCheckBox::toggled, this,
        [](bool on) { Defaults::setCheckForUpdates(on); });
    layout->addWidget(m_checkForUpdates);
    layout->addWidget(captionLabel(
        QStringLiteral("Once a day at most, Nimbrel reads a small file on ")
            + toQString(UpdateService::updateHost())
            + QStringLiteral(" to see if there is a newer version. Nothing about you or your AWS "
                             "account is sent."),
        updates));

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_checkNow = new QPushButton(QStringLiteral("Check Now"), updates);
    m_checkNow->setAutoDefault(false);
    connect(m_checkNow, &QPushButton::clicked, this, &SettingsView::checkNowRequested);
    m_version = captionLabel(QString(), updates);
    m_version->setWordWrap(false);
    row->addWidget(m_checkNow);
    row->addWidget(m_version);
    row->addStretch(1);
    layout->addLayout(row);
    return updates;
}

QWidget *SettingsView::makeProviderChoice()
{
    auto *choice = new QWidget;
    auto *layout = new QHBoxLayout(choice);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Provider"), choice);
    label->setAlignment(Qt::AlignTop);
    auto *radios = new QVBoxLayout;
    radios->setSpacing(4);
    m_providerGroup = new QButtonGroup(choice);
    for (const AIProviderType provider : allCases<AIProviderType>()) {
        auto *radio = new QRadioButton(toQString(rawValue(provider)), choice);
        radio->setChecked(provider == m_selectedProvider);
        m_providerGroup->addButton(radio, static_cast<int>(provider));
        radios->addWidget(radio);
    }
    connect(m_providerGroup, &QButtonGroup::idClicked, this,
        [this](int id) { selectProvider(static_cast<AIProviderType>(id)); });
    layout->addWidget(label);
    layout->addLayout(radios, 1);
    return choice;
}

void SettingsView::selectProvider(AIProviderType provider)
{
    m_providerGroup->button(static_cast<int>(provider))->setChecked(true);
    if (provider == m_selectedProvider)
        return;
    m_selectedProvider = provider;
    // The configured flag is carried over as it was stored; nothing here decides it.
    AISettings settings = AISettings::load();
    settings.providerType = provider;
    settings.save();
    m_providerTitle->setText(toQString(rawValue(provider)));
    makeCard();
}

void SettingsView::makeCard()
{
    // A fresh card for the provider: unsaved typing for the previous one is gone.
    delete m_cardWidget;
    delete m_card;
    const ProviderDetails details = m_providers(m_selectedProvider);
    m_card = new APIKeyCardModel(details.keys, m_schedule, this);

    m_cardWidget = new QWidget;
    auto *outer = new QVBoxLayout(m_cardWidget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);

    // The card's rounded grey ground.
    auto *frame = new DSPaintedPanel(
        [](QPainter &painter, const QRectF &rect) {
            painter.setPen(Qt::NoPen);
            QColor fill = SystemTextStyle::gray;
            fill.setAlphaF(0.06F);
            painter.setBrush(fill);
            painter.drawRoundedRect(rect, 10, 10);
        },
        m_cardWidget);
    auto *rows = new QVBoxLayout(frame);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("API key"), frame);
    title->setFont(SystemTextStyle::subheadline(this));
    rows->addWidget(title);

    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_keyField = new QLineEdit(frame);
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(details.keyPrefix + QStringLiteral("\u2026"));
    m_keyField->setAccessibleName(QStringLiteral("API key"));
    title->setBuddy(m_keyField);
    m_save = new QPushButton(QStringLiteral("Save"), frame);
    m_save->setAutoDefault(false);
    m_save->setDefault(true);
    input->addWidget(m_keyField, 1);
    input->addWidget(m_save);
    rows->addLayout(input);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_statusSymbol = new QLabel(frame);
    m_statusText = new QLabel(frame);
    m_statusText->setFont(SystemTextStyle::caption(this));
    m_statusText->setWordWrap(true);
    m_remove = new QPushButton(QStringLiteral("Remove"), frame);
    m_remove->setFlat(true);
    m_remove->setAutoDefault(false);
    m_remove->setFont(SystemTextStyle::caption(this));
    setTextColor(m_remove, SystemColors::color(SystemColor::red));
    statusRow->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    statusRow->addWidget(m_statusText, 1);
    statusRow->addWidget(m_remove, 0, Qt::AlignTop);
    rows->addLayout(statusRow);
    outer->addWidget(frame);

    auto *modelLine = new QHBoxLayout;
    modelLine->setContentsMargins(4, 0, 4, 0);
    modelLine->setSpacing(8);
    auto *info = new QLabel(m_cardWidget);
    info->setPixmap(
        DSSymbol::pixmap("info.circle", 11, SystemTextStyle::secondary(this), devicePixelRatioF()));
    auto *model = new QLabel(m_cardWidget);
    model->setTextFormat(Qt::RichText);
    model->setText(QStringLiteral("Model: <b>%1</b>").arg(details.model.toHtmlEscaped()));
    model->setFont(SystemTextStyle::caption(this));
    setTextColor(model, SystemTextStyle::secondary(this));
    modelLine->addWidget(info);
    modelLine->addWidget(model);
    modelLine->addStretch(1);
    outer->addLayout(modelLine);

    const QString help = QStringLiteral("Paste your %1 API key (starts with <code>%2</code>). We "
                                        "store it in your desktop keyring and never transmit it "
                                        "anywhere except %3.")
                             .arg(details.maker.toHtmlEscaped(), details.keyPrefix.toHtmlEscaped(),
                                 details.host.toHtmlEscaped());

    connect(m_keyField, &QLineEdit::textEdited, m_card, &APIKeyCardModel::setKey);
    // Return saves even the stored key again; the button does only for a change.
    connect(m_keyField, &QLineEdit::returnPressed, m_card, &APIKeyCardModel::save);
    connect(m_save, &QPushButton::clicked, m_card, &APIKeyCardModel::save);
    connect(m_remove, &QPushButton::clicked, m_card, &APIKeyCardModel::remove);
    connect(m_card, &APIKeyCardModel::changed, this, [this, help] {
        if (m_keyField->text() != m_card->key())
            m_keyField->setText(m_card->key());
        m_save->setEnabled(m_card->canSave());
        m_remove->setVisible(m_card->showsRemove());
        const auto show = [this](const char *symbol, const QColor &color, const QString &text,
                              Qt::TextFormat format) {
            m_statusSymbol->setVisible(symbol != nullptr);
            if (symbol != nullptr)
                m_statusSymbol->setPixmap(DSSymbol::pixmap(symbol, 11, color, devicePixelRatioF()));
            m_statusText->setTextFormat(format);
            m_statusText->setText(text);
            setTextColor(m_statusText, color);
        };
        switch (m_card->status()) {
        case APIKeyCardModel::Status::saveFailed:
            show("exclamationmark.triangle.fill", SystemColors::color(SystemColor::orange),
                *m_card->saveError(), Qt::PlainText);
            break;
        case APIKeyCardModel::Status::justSaved:
            show("checkmark.circle.fill", SystemColors::color(SystemColor::green),
                QStringLiteral("Saved"), Qt::PlainText);
            break;
        case APIKeyCardModel::Status::keyOnFile:
            show("lock.fill", SystemTextStyle::secondary(this),
                QStringLiteral("Key on file \u2014 you're good to go."), Qt::PlainText);
            break;
        case APIKeyCardModel::Status::noKey:
            show(nullptr, SystemTextStyle::secondary(this), help, Qt::RichText);
            break;
        }
    });
    m_cardHost->addWidget(m_cardWidget);
    // Tab goes from the provider's radio buttons into the new card.
    setTabOrder(m_providerGroup->buttons().constLast(), m_keyField);
    setTabOrder(m_keyField, m_save);
    setTabOrder(m_save, m_remove);
    showCard();
}

void SettingsView::showCard()
{
    // The card reads the keyring when it comes on screen, not before.
    if (isVisible())
        m_card->load();
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        m_card->load();
        updateVersion();
        // The window opens on its first control.
        m_region->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void SettingsView::updateVersion()
{
    const auto version = m_updates.currentVersion();
    m_version->setText(QStringLiteral("Version ")
        + (version ? toQString(*version) : QStringLiteral("development build")));
}

SettingsView::ProviderDetails SettingsView::standardProvider(AIProviderType type)
{
    // The model and the host come from the provider the analysis would use.
    const std::unique_ptr<AIAnalysisProvider> provider = AIProviderFactory::make(type);
    std::string model;
    std::string endpoint;
    if (const auto *claude = dynamic_cast<const ClaudeAPIProvider *>(provider.get())) {
        model = claude->configuration().model;
        endpoint = claude->configuration().endpoint;
    } else if (const auto *chat = dynamic_cast<const OpenAICompatibleProvider *>(provider.get())) {
        model = chat->configuration().model;
        endpoint = chat->configuration().endpoint;
    }
    const AIAPIKeyStore::Provider entry = AIAPIKeyStore::provider(type);
    const APIKeyCardModel::KeyStore keys {[entry] { return AIAPIKeyStore::load(entry); },
        [entry](const std::string &key) { AIAPIKeyStore::save(key, entry); },
        [entry] { AIAPIKeyStore::remove(entry); }};
    const QString host = QUrl(toQString(endpoint)).host();

    // The makers' published key formats begin so.
    switch (type) {
    case AIProviderType::claudeAPI:
        return {
            QStringLiteral("Anthropic"), QStringLiteral("sk-ant-"), toQString(model), host, keys};
    case AIProviderType::deepSeekAPI:
        return {QStringLiteral("DeepSeek"), QStringLiteral("sk-"), toQString(model), host, keys};
    case AIProviderType::openAIAPI:
        break;
    }
    return {QStringLiteral("OpenAI"), QStringLiteral("sk-"), toQString(model), host, keys};
}

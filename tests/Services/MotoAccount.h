#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

// The account that fixtures/moto_account.py builds in an AWS emulator of its own on a free
// loopback port; it serves until this object is destroyed.
class MotoAccount
{
public:
    MotoAccount()
    {
        const auto script
            = std::filesystem::path(NIMBREL_SOURCE_DIR) / "tests/Services/fixtures/moto_account.py";
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {QString::fromStdString(script.string())});
        if (!m_process.waitForStarted(10000)) {
            m_failure = "python3 could not be started";
            return;
        }
        QByteArray line;
        while (!line.endsWith('\n') && m_process.state() == QProcess::Running) {
            if (!m_process.waitForReadyRead(120000))
                break;
            line += m_process.readLine();
        }
        try {
            m_info = nlohmann::json::parse(line.toStdString());
        } catch (const std::exception &) {
            m_failure = "the emulator account could not be built (is moto installed?)";
        }
    }

    ~MotoAccount()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    MotoAccount(const MotoAccount &) = delete;
    MotoAccount &operator=(const MotoAccount &) = delete;

    bool ready() const { return m_failure.empty(); }
    const std::string &failure() const { return m_failure; }
    std::string endpoint() const { return m_info.at("endpoint").get<std::string>(); }
    std::string region() const { return m_info.at("region").get<std::string>(); }
    // The id of what the script created under that role ("vpcA", "web1", ...).
    std::string id(const std::string &role) const { return m_info.at("ids").at(role); }
    // What boto3 lists, by the script's key.
    const nlohmann::json &listed(const std::string &key) const
    {
        return m_info.at("listed").at(key);
    }

private:
    QProcess m_process;
    nlohmann::json m_info;
    std::string m_failure;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/secretvault.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sodium.h>

#include <memory>

namespace {

SecretVault *g_replacement = nullptr;

void wipe(QString &text)
{
    if (!text.isEmpty() && !text.isDetached())
        text = QString(); // a shared copy cannot be wiped from here
    else if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
}

/// Starts `job` and waits for it at most `timeout`. True when it finished; the
/// job is then the caller's to delete. On a timeout the job is left to delete
/// itself whenever the keyring answers, since deleting it while the keyring
/// still holds it is not safe.
bool runJob(QKeychain::Job &job, std::chrono::milliseconds timeout)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        job.setAutoDelete(true);
    return finished;
}

SecretVault::Outcome outcomeOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretVault::Outcome::Done;
    case QKeychain::EntryNotFound:
        return SecretVault::Outcome::NotFound;
    default:
        return SecretVault::Outcome::Unavailable;
    }
}

/// Owns a finished job; gives up a job that ran out of time.
template <typename JobType>
struct JobHolder {
    std::unique_ptr<JobType> job = std::make_unique<JobType>(DesktopKeyring::serviceName());
    ~JobHolder()
    {
        if (job && job->autoDelete())
            (void)job.release(); // deletes itself when the keyring answers
    }
};

} // namespace

DesktopKeyring::DesktopKeyring(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QString DesktopKeyring::serviceName()
{
    return QStringLiteral("Tarvik");
}

SecretVault::Outcome DesktopKeyring::read(const QString &name, QByteArray &secret)
{
    if (m_timedOut || !QCoreApplication::instance())
        return Outcome::Unavailable;
    JobHolder<QKeychain::ReadPasswordJob> holder;
    holder.job->setKey(name);
    if (!runJob(*holder.job, m_timeout)) {
        m_timedOut = true;
        return Outcome::Unavailable;
    }
    const Outcome outcome = outcomeOf(*holder.job);
    if (outcome == Outcome::Done) {
        QString text = holder.job->textData();
        secret = text.toUtf8();
        wipe(text);
    }
    return outcome;
}

SecretVault::Outcome DesktopKeyring::write(const QString &name, const QByteArray &secret)
{
    if (m_timedOut || !QCoreApplication::instance())
        return Outcome::Unavailable;
    JobHolder<QKeychain::WritePasswordJob> holder;
    holder.job->setKey(name);
    // Stored as text, the way other programs and secret-tool show a password.
    QString text = QString::fromUtf8(secret);
    holder.job->setTextData(text);
    wipe(text);
    if (!runJob(*holder.job, m_timeout)) {
        m_timedOut = true;
        return Outcome::Unavailable;
    }
    return outcomeOf(*holder.job) == Outcome::Done ? Outcome::Done : Outcome::Unavailable;
}

SecretVault::Outcome DesktopKeyring::remove(const QString &name)
{
    if (m_timedOut || !QCoreApplication::instance())
        return Outcome::Unavailable;
    JobHolder<QKeychain::DeletePasswordJob> holder;
    holder.job->setKey(name);
    if (!runJob(*holder.job, m_timeout)) {
        m_timedOut = true;
        return Outcome::Unavailable;
    }
    const Outcome outcome = outcomeOf(*holder.job);
    return outcome == Outcome::NotFound ? Outcome::Done : outcome;
}

SecretVault &passwordVault()
{
    static DesktopKeyring keyring;
    return g_replacement ? *g_replacement : keyring;
}

void setPasswordVault(SecretVault *vault)
{
    g_replacement = vault;
}

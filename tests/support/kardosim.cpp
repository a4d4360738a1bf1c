// SPDX-License-Identifier: GPL-3.0-or-later
#include "kardosim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

KardoSim::KardoSim(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(KARDO_SIM_PATH),
                    QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + arguments);
    if (!m_process.waitForStarted())
        return;
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(std::chrono::seconds(10));
    while (!deadline.hasExpired()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine());
            m_output += line;
            if (QRegularExpressionMatch match = listening.match(line); match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return;
            }
        }
    }
}

KardoSim::~KardoSim()
{
    m_process.kill();
    m_process.waitForFinished();
}

QString KardoSim::output()
{
    // It prints a request's line before it answers, so what a finished
    // client caused is in the pipe already.
    while (m_process.waitForReadyRead(0))
        m_output += QString::fromUtf8(m_process.readAll());
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

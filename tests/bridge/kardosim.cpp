/*
 * Runs a simulator program as a child process for tests and learns its port from what it prints.
 * The constructor asks for port 0, then gathers output lines in m_output until one names the port
 * for m_port; output() later adds the rest to the same text. Two free helpers wait for a condition
 * while Qt events run, and find a port with no listener.
 */
#include "kardosim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// m_port keeps its initial value when the program does not start, ends early or names no port
// within 10 seconds.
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
    // Waiting after the kill keeps the QProcess from being destroyed while its child still runs.
    m_process.kill();
    m_process.waitForFinished();
}

QString KardoSim::output()
{
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so even a zero timeout tests it once.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

int closedPort()
{
    // Bound and closed again: nothing listens there, and the kernel hands out
    // another port to the next bind(0).
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0, so the kernel picks the port and getsockname has to fetch it.
    bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

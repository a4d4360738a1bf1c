// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panes/importlogpane.h"

#include "gui/recentfiles.h"
#include "widgets/filedialogs.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Rule = PaneLayout::Rule;

// Opens logs through two installed callbacks and leaves everything else to signals. Browse and a
// newly typed path meet in openLog(), which asks the leave check, tests that the file exists and
// then runs the loader. A path that gets through is kept in m_openedPath, and enterPressed()
// compares the edit with it to choose between opening and sending.
ImportLogPane::ImportLogPane(QWidget *parent)
    : ActionPane(QSize(125, 95), parent)
{
    QLabel *path = placeLabel(QStringLiteral("&Open ADIF file:"), {7, 7, 49, 8});
    m_path = place(new QLineEdit, {6, 17, 112, 13}, Rule::Stretch);
    path->setBuddy(m_path);
    m_browse = place(new QPushButton(QStringLiteral("Browse")), {73, 37, 45, 14}, Rule::PinRight);
    m_checkLog = place(new QPushButton(QStringLiteral("Check Log")), {6, 37, 45, 14});
    m_sendLog = place(new QPushButton(QStringLiteral("Send Log")), {6, 55, 45, 14});
    m_details = place(new QPushButton(QStringLiteral("Show/Hide Details")), {6, 73, 112, 14}, Rule::Stretch);

    m_path->setObjectName(QStringLiteral("path"));
    m_browse->setObjectName(QStringLiteral("browse"));
    m_checkLog->setObjectName(QStringLiteral("checkLog"));
    m_sendLog->setObjectName(QStringLiteral("sendLog"));
    m_details->setObjectName(QStringLiteral("details"));
    chainTabOrder({m_path, m_browse, m_checkLog, m_sendLog, m_details});

    connect(m_browse, &QPushButton::clicked, this, &ImportLogPane::browse);
    connect(m_checkLog, &QPushButton::clicked, this, &ImportLogPane::checkLog);
    connect(m_sendLog, &QPushButton::clicked, this, &ImportLogPane::sendLog);
    connect(m_details, &QPushButton::clicked, this, &ImportLogPane::toggleDetailsPressed);
}

void ImportLogPane::setLogLoader(LogLoader loader)
{
    m_loadLog = std::move(loader);
}

void ImportLogPane::browse()
{
    FileDialogs::Request request;
    request.mode = FileDialogs::Mode::Open;
    request.caption = QStringLiteral("Open");
    request.directory = RecentFiles::lastFolder(RecentFiles::Kind::Log);
    // Logging programs write both extensions.
    request.filter = QStringLiteral("ADIF logs (*.adi *.adif);;All files (*)");
    const QString path = FileDialogs::ask(window(), request);
    // An empty answer means that no file was chosen; the edit and the open log stay as they are.
    if (!path.isEmpty())
        openLog(path);
}

void ImportLogPane::openLog(const QString &path)
{
    // Asked first, so that a refusal changes neither the edit nor m_openedPath.
    if (m_mayLeave && !m_mayLeave())
        return;
    // Set before the checks, so a refused path stays in the edit to be corrected while
    // m_openedPath still names the earlier log.
    m_path->setText(path);
    if (!QFileInfo::exists(path))
        return refusePath();
    if (m_loadLog && !m_loadLog(path))
        return refusePath();
    m_openedPath = path;
}

void ImportLogPane::enterPressed()
{
    const QString typed = m_path->text().trimmed();
    // With a.adi open, typing b.adi and pressing Enter opens b.adi; once that has succeeded the
    // two match, and the next Enter sends the log.
    if (m_path->hasFocus() && !typed.isEmpty() && typed != m_openedPath.trimmed())
        openLog(typed);
    else
        emit sendLog();
}

void ImportLogPane::toggleDetailsPressed()
{
    // Sends the old value and flips afterwards: the first press sends false, the second true.
    emit toggleDetails(m_detailsFlag);
    m_detailsFlag = !m_detailsFlag;
}

void ImportLogPane::refusePath()
{
    refuseField(QStringLiteral("Cannot open selected file"), m_path);
}

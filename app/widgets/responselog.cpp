// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/responselog.h"

#include "widgets/filedialogs.h"
#include "widgets/messageboxes.h"
#include "core/regularfile.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimerEvent>

#include <algorithm>
#include <utility>

namespace {

// The largest face name the log windows' character format can hold.
constexpr int FaceNameLimit = 31;

} // namespace

QPointer<ResponseLog> ResponseLog::s_focusWanted;

ResponseLog::ResponseLog(QColor background, QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Read-only, but the keys still move through the text and select it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break at the edge at any character, as in a terminal: Qt lays out a
    // long run without a word boundary (a service's answer can be 1 MiB of it)
    // in quadratic time, which froze the program for a minute.
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Keeps the selection visible when another window has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    setBackgroundColor(background);
    setTextColor(QColor(0, 0, 100));
    applyFont();
}

void ResponseLog::appendLine(const QString &text)
{
    m_pending += text;
    m_pending += QLatin1Char('\n');
    if (!m_flush.isActive()) {
        const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : qint64(FlushIntervalMs);
        m_flush.start(int(std::max<qint64>(0, FlushIntervalMs - since)), this);
    }
    s_focusWanted = this;
}

void ResponseLog::flushPending() const
{
    m_flush.stop();
    if (m_pending.isEmpty())
        return;
    m_sinceFlush.start();
    auto *self = const_cast<ResponseLog *>(this);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(m_pending);
    m_pending.clear();
    self->setTextCursor(end);
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    // The focus goes with the lines, to the log appended to last: while two
    // logs take turns line by line it moves once per take, not once per line
    // (each move repaints both logs whole).
    if (ResponseLog *log = std::exchange(s_focusWanted, nullptr); log && !log->hasFocus())
        log->setFocus(Qt::OtherFocusReason);
}

void ResponseLog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_flush.timerId())
        flushPending();
    else
        QPlainTextEdit::timerEvent(event);
}

void ResponseLog::clearLog()
{
    flushPending();
    if (document()->isEmpty())
        return;
    clear();
}

void ResponseLog::copyLog()
{
    flushPending();
    if (document()->isEmpty())
        return;
    QApplication::clipboard()->setText(toPlainText());
    moveCursor(QTextCursor::End);
}

void ResponseLog::saveLog()
{
    if (logLength() < MinimumSaveLength)
        return;
    const QByteArray bytes = logText().toUtf8();
    moveCursor(QTextCursor::End);

    FileDialogs::Request request;
    request.mode = FileDialogs::Mode::Save;
    request.caption = tr("Save As");
    request.directory = m_saveFolder.isEmpty() ? QStringLiteral("log.txt") : m_saveFolder + QStringLiteral("/log.txt");
    request.defaultSuffix = QStringLiteral("txt");
    // One entry that reads "Text files (*.txt)" and shows every file, so that
    // a log saved before under any name can be chosen to append to.
    request.filter = QStringLiteral("Text files (*.txt) (*)");
    request.showFilterPatterns = false;
    const QString path = FileDialogs::ask(window(), request);
    if (path.isEmpty())
        return;

    // Saves add to what the file holds; an existing file is never replaced,
    // a save that fails part way (a full disk) is cut back to the old end,
    // and what is not a regular file (a FIFO, a device) is refused.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const std::string reason = regularfile::append(QFile::encodeName(path).toStdString(),
                                                   std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!reason.empty()) {
        MessageBoxes::show(window(), tr("Cannot save the log to %1: %2").arg(fullPath, QString::fromLocal8Bit(reason)),
                           QStringLiteral("Error"), MessageIcon::Stop);
        return;
    }
    MessageBoxes::show(window(), QStringLiteral("All text saved to ") + fullPath, QStringLiteral("SAVE LOG"),
                       MessageIcon::Information);
    emit saved(fullPath);
}

QString ResponseLog::logText() const
{
    flushPending();
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

qsizetype ResponseLog::logLength() const
{
    flushPending();
    // characterCount() counts one separator per block and one more at the end;
    // every line end is two characters in the saved text.
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

QColor ResponseLog::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

QColor ResponseLog::textColor() const
{
    return palette().color(QPalette::Text);
}

void ResponseLog::setBackgroundColor(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, color);
    setPalette(colours);
}

void ResponseLog::setTextColor(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void ResponseLog::setCharacterHeight(int twentieths)
{
    m_characterHeight = twentieths;
    applyFont();
}

void ResponseLog::setFaceName(const QString &face)
{
    m_faceName = face.left(FaceNameLimit);
    applyFont();
}

void ResponseLog::applyFont()
{
    QFont font(m_faceName);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (m_characterHeight > 0)
        font.setPointSizeF(m_characterHeight / 20.0);
    setFont(font);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

/**
 * One response log window: read-only text that only grows by appendLine()
 * until clearLog(). Its text has CR LF line ends, as it is saved.
 *
 * Lines appended in one burst reach the window together at the next turn of
 * the event loop, and a stream of them (an upload's rows, each with dozens
 * of lines) at most once every FlushIntervalMs, so that it costs one layout
 * and one paint per interval instead of one per line; every reading
 * operation sees them at once.
 *
 * The appearance starts at the creation format (Courier New, 180 twentieths
 * of a point, text (0, 0, 100)) and the background given at construction;
 * the setters change it.
 */
class ResponseLog : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ResponseLog(QColor background, QWidget *parent = nullptr);

    /// Adds the text and CR LF at the end, shows the end and takes the focus
    /// (with the line, once it reaches the window; see the class comment).
    void appendLine(const QString &text);
    /// Empties the window; an empty window is left alone.
    void clearLog();
    /// Puts the whole text on the clipboard; an empty window leaves the clipboard alone.
    void copyLog();
    /// Asks for a file and appends the whole text to it, then says where.
    /// A log shorter than MinimumSaveLength characters is not saved.
    void saveLog();
    /// The folder the next save dialog starts in; empty for the current folder.
    void setSaveFolder(const QString &folder) { m_saveFolder = folder; }

    static constexpr int MinimumSaveLength = 10;
    /// The least time between two takes of appended lines into the window.
    static constexpr int FlushIntervalMs = 50;

    /// The text with CR LF line ends.
    QString logText() const;
    /// Characters of logText(), line ends counted as two.
    qsizetype logLength() const;

    QColor backgroundColor() const;
    QColor textColor() const;
    /// Character height in twentieths of a point.
    int characterHeight() const { return m_characterHeight; }
    QString faceName() const { return m_faceName; }

    void setBackgroundColor(const QColor &color);
    void setTextColor(const QColor &color);
    void setCharacterHeight(int twentieths);
    void setFaceName(const QString &face);

signals:
    /// saveLog() appended the text to `path`.
    void saved(const QString &path);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void applyFont();
    /// Puts the pending lines into the window, shows the end and moves the caret there.
    void flushPending() const;

    mutable QString m_pending;
    mutable QBasicTimer m_flush;
    mutable QElapsedTimer m_sinceFlush;
    /// The log appended to last, while the focus it asked for is not given yet.
    static QPointer<ResponseLog> s_focusWanted;
    int m_characterHeight = 180;
    QString m_faceName = QStringLiteral("Courier New");
    QString m_saveFolder;
};

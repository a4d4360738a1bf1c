// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tablesnapshot.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <functional>
#include <optional>

class LogTable;

/**
 * The undo history of a LogTable: every change of the table is one step of a
 * QUndoStack, holding the part of the table it touched before and after.
 *
 * A change is recorded by running it through record() (an editing command,
 * Check Log), by cellEdited() after a cell was typed over, or between
 * beginCapture() and endCapture() for a change that arrives in pieces (the
 * batch's marks: one step per batch). A step recorded while a capture is
 * open first closes what the capture gathered so far as a step of its own
 * and opens a new one after it, so that the steps stay in the order of the
 * changes.
 *
 * The steps together hold at most memoryLimit() bytes: past it the oldest go.
 * The stack's clean state is the table as last opened or saved.
 */
class TableHistory : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t DefaultMemoryLimit = std::size_t(256) << 20;

    /// `table` must outlive the history.
    explicit TableHistory(LogTable &table, QObject *parent = nullptr);
    ~TableHistory() override;

    QUndoStack *stack() { return &m_stack; }

    /// Runs `change` and records what it did to the table as one step named `text`.
    void record(const QString &text, const std::function<void()> &change);
    /// The cell was typed over; it held `previous` (its state is unchanged).
    void cellEdited(int row, int column, std::string_view previous);

    void beginCapture(const QString &text);
    void endCapture();
    bool isCapturing() const { return m_capture.has_value(); }

    /// Undo and redo, except while a capture is open.
    void undo();
    void redo();
    bool canUndo() const { return !isCapturing() && m_stack.canUndo(); }
    bool canRedo() const { return !isCapturing() && m_stack.canRedo(); }

    /// The table was replaced: no steps, no capture, clean.
    void clear();
    /// The table as it is now is saved.
    void setSaved();
    /**
     * Whether the texts may differ from the table as opened or saved: a step
     * between there and here changes a text, the saved state was dropped, or
     * a capture is open. Steps that change states alone (colours, which no
     * log file keeps) do not count.
     */
    bool isModified() const;

    std::size_t memoryLimit() const { return m_memoryLimit; }
    /// Drops the oldest steps at once if they hold more.
    void setMemoryLimit(std::size_t bytes);
    /// Bytes the steps hold.
    std::size_t memoryUsed() const;

signals:
    /// canUndo(), canRedo() or the steps' texts may have changed.
    void changed();

private:
    class Step;
    struct Capture {
        QString text;
        TableSnapshot before;
    };

    void push(const QString &text, TableChange change);
    void closeCaptureSegment();
    void trim();

    LogTable &m_table;
    QUndoStack m_stack;
    std::optional<Capture> m_capture;
    std::size_t m_memoryLimit = DefaultMemoryLimit;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tablehistory.h"

#include "core/logtable.h"

#include <QUndoCommand>

#include <algorithm>
#include <memory>
#include <vector>

/// One step. The change is shared, so that trim() can rebuild the stack
/// without copying snapshots; the table already holds the change when the
/// step is pushed, so the push's redo does nothing.
class TableHistory::Step : public QUndoCommand {
public:
    Step(LogTable &table, const QString &text, std::shared_ptr<const TableChange> change)
        : QUndoCommand(text), m_table(table), m_change(std::move(change)), m_changesTexts(m_change->changesTexts())
    {
    }
    void undo() override { m_change->before.restore(m_table); }
    void redo() override
    {
        if (m_pushed)
            m_change->after.restore(m_table);
        m_pushed = true;
    }
    const std::shared_ptr<const TableChange> &change() const { return m_change; }
    bool changesTexts() const { return m_changesTexts; }

private:
    LogTable &m_table;
    std::shared_ptr<const TableChange> m_change;
    bool m_changesTexts;
    bool m_pushed = false;
};

TableHistory::TableHistory(LogTable &table, QObject *parent) : QObject(parent), m_table(table)
{
    for (auto signal : {&QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged})
        connect(&m_stack, signal, this, &TableHistory::changed);
    for (auto signal : {&QUndoStack::undoTextChanged, &QUndoStack::redoTextChanged})
        connect(&m_stack, signal, this, &TableHistory::changed);
}

TableHistory::~TableHistory()
{
    // The stack tells of its clearing as it goes, when the window may be gone.
    disconnect(&m_stack, nullptr, this, nullptr);
}

void TableHistory::record(const QString &text, const std::function<void()> &change)
{
    closeCaptureSegment();
    TableSnapshot before = TableSnapshot::ofTable(m_table);
    change();
    push(text, TableChange::since(std::move(before), m_table));
    if (m_capture)
        m_capture->before = TableSnapshot::ofTable(m_table);
}

void TableHistory::cellEdited(int row, int column, std::string_view previous)
{
    if (!m_table.isValidCell(row, column) || m_table.text(row, column) == previous)
        return;
    closeCaptureSegment();
    const CellState state = m_table.state(row, column);
    push(tr("Edit Cell"), {TableSnapshot::ofCell(m_table, row, column, previous, state),
                           TableSnapshot::ofCell(m_table, row, column, m_table.text(row, column), state)});
    if (m_capture)
        m_capture->before = TableSnapshot::ofTable(m_table);
}

void TableHistory::beginCapture(const QString &text)
{
    closeCaptureSegment();
    m_capture = Capture{text, TableSnapshot::ofTable(m_table)};
    emit changed();
}

void TableHistory::endCapture()
{
    if (!m_capture)
        return;
    closeCaptureSegment();
    m_capture.reset();
    emit changed();
}

void TableHistory::closeCaptureSegment()
{
    if (!m_capture)
        return;
    push(m_capture->text, TableChange::since(std::move(m_capture->before), m_table));
    m_capture->before = TableSnapshot::ofTable(m_table);
}

void TableHistory::undo()
{
    if (canUndo())
        m_stack.undo();
}

void TableHistory::redo()
{
    if (canRedo())
        m_stack.redo();
}

void TableHistory::clear()
{
    m_capture.reset();
    m_stack.clear();
    emit changed();
}

void TableHistory::setSaved()
{
    if (m_capture)
        closeCaptureSegment();
    m_stack.setClean();
}

bool TableHistory::isModified() const
{
    if (isCapturing())
        return true;
    const int clean = m_stack.cleanIndex();
    if (clean < 0)
        return true;
    const int index = m_stack.index();
    for (int i = std::min(clean, index); i < std::max(clean, index); ++i)
        if (static_cast<const Step *>(m_stack.command(i))->changesTexts())
            return true;
    return false;
}

void TableHistory::setMemoryLimit(std::size_t bytes)
{
    m_memoryLimit = bytes;
    trim();
}

std::size_t TableHistory::memoryUsed() const
{
    std::size_t bytes = 0;
    for (int i = 0; i < m_stack.count(); ++i)
        bytes += static_cast<const Step *>(m_stack.command(i))->change()->bytes();
    return bytes;
}

void TableHistory::push(const QString &text, TableChange change)
{
    if (change.isEmpty())
        return;
    m_stack.push(new Step(m_table, text, std::make_shared<const TableChange>(std::move(change))));
    trim();
}

// QUndoStack drops steps only from the top, and takes an undo limit only while
// empty: the stack is rebuilt from the newest steps below its index that fit.
// Steps above the index (the redo side) go as well. The table is not touched,
// and the clean state stays where it was when it is among the kept steps.
void TableHistory::trim()
{
    if (memoryUsed() <= m_memoryLimit)
        return;
    struct Kept {
        QString text;
        std::shared_ptr<const TableChange> change;
    };
    const int index = m_stack.index();
    const int clean = m_stack.cleanIndex();
    std::vector<Kept> steps;
    std::size_t bytes = 0;
    for (int i = 0; i < index; ++i) {
        const auto *step = static_cast<const Step *>(m_stack.command(i));
        steps.push_back({step->text(), step->change()});
        bytes += step->change()->bytes();
    }
    int first = 0;
    while (first < index && bytes > m_memoryLimit)
        bytes -= steps[std::size_t(first++)].change->bytes();

    m_stack.clear();
    if (clean != first)
        m_stack.resetClean();
    for (int i = first; i < index; ++i) {
        m_stack.push(new Step(m_table, steps[std::size_t(i)].text, steps[std::size_t(i)].change));
        if (i + 1 == clean)
            m_stack.setClean();
    }
    emit changed();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/logtablemodel.h"

#include "core/logchecker.h"
#include "widgets/bytetext.h"

// Adapts a LogTable to Qt's model interface: reads go straight to the table, with its row 0 taken
// out as the horizontal header, and the table's observer calls come back as model signals. Being
// registered as observer from construction to destruction is what keeps a view in step. Structural
// changes arrive in pairs, a call before and a call after, and each pair must open and close the
// same kind of Qt notification. Changes to texts and states share cellsChanged(), while selection
// and auto-size requests are passed on as plain signals.
QColor GridColors::forState(CellState state) const
{
    switch (state) {
    case CellState::Valid: return valid;
    case CellState::Invalid: return invalid;
    case CellState::Succeeded: return succeeded;
    case CellState::Failed: return failed;
    case CellState::Normal: break;
    }
    return background;
}

QString LogTableModel::verdictText(CellState state, int column) const
{
    switch (state) {
    case CellState::Valid: return QStringLiteral("valid");
    case CellState::Succeeded: return QStringLiteral("succeeded");
    case CellState::Failed: return QStringLiteral("failed");
    case CellState::Invalid: {
        const std::string_view reason = invalidReason(m_table, column);
        if (reason.empty())
            return QStringLiteral("invalid");
        return QStringLiteral("invalid: ") + QString::fromLatin1(reason.data(), qsizetype(reason.size()));
    }
    case CellState::Normal: break;
    }
    return {};
}

LogTableModel::LogTableModel(LogTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    m_table.addObserver(this);
}

LogTableModel::~LogTableModel()
{
    m_table.removeObserver(this);
}

void LogTableModel::setColors(const GridColors &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    // An empty table has no cell to name: index(-1, ...) would be an invalid index, so nothing is
    // emitted.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The header row is not a model row, and max() keeps a table without rows at 0 instead of -1.
    return std::max(0, m_table.rowCount() - 1);
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_table.columnCount();
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = tableRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return textFromBytes(m_table.text(row, index.column()));
    case Qt::BackgroundRole:
        return m_colors.forState(m_table.state(row, index.column()));
    case Qt::ForegroundRole:
        return m_colors.text;
    case Qt::AccessibleDescriptionRole:
        return verdictText(m_table.state(row, index.column()), index.column());
    default:
        return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return textFromBytes(m_table.text(0, section));
    return {};
}

bool LogTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int row = tableRow(index.row());
    const std::string bytes = bytesFromText(value.toString());
    const std::string_view current = m_table.text(row, index.column());
    // Unchanged text counts as success but writes nothing and emits no cellEdited().
    if (current == bytes)
        return true;
    // current is only a view of the table's bytes, so the old text is copied before setText()
    // replaces them.
    const QByteArray previous(current.data(), qsizetype(current.size()));
    m_table.setText(row, index.column(), bytes);
    emit cellEdited(row, index.column(), previous);
    return true;
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void LogTableModel::cellsChanged(const CellRange &range, const QList<int> &roles)
{
    // Between tableAboutToBeReset() and tableReset() changes are dropped, since a view reads
    // everything afresh after the reset.
    if (range.isEmpty() || m_resetting)
        return;
    const int lastColumn = std::min(range.lastColumn, columnCount() - 1);
    if (lastColumn < range.firstColumn)
        return;
    // The header shows only texts, so a change of state alone sends no header signal.
    if (range.firstRow == 0 && roles.contains(Qt::DisplayRole))
        emit headerDataChanged(Qt::Horizontal, range.firstColumn, lastColumn);
    // Both ends are clamped to the data rows and shifted by one: table rows 0 to 3 become model
    // rows 0 to 2, and the header row alone gives 0 to -1, which emits nothing.
    const int first = std::max(range.firstRow, 1) - 1;
    const int last = std::min(range.lastRow - 1, rowCount() - 1);
    if (first <= last)
        emit dataChanged(index(first, range.firstColumn), index(last, lastColumn), roles);
}

void LogTableModel::textsChanged(const CellRange &range)
{
    cellsChanged(range, {Qt::DisplayRole, Qt::EditRole});
}

void LogTableModel::statesChanged(const CellRange &range)
{
    cellsChanged(range, {Qt::BackgroundRole, Qt::AccessibleDescriptionRole});
}

void LogTableModel::rowsAboutToBeInserted(int first, int last)
{
    // A row inserted at 0 becomes the new header, which Qt's row insertion cannot express, so it
    // is told as a reset. Otherwise table rows 5 to 7 are announced as model rows 4 to 6.
    if (first == 0)
        return tableAboutToBeReset();
    beginInsertRows({}, first - 1, last - 1);
}

void LogTableModel::rowsInserted(int first, int)
{
    // The same test on first as in rowsAboutToBeInserted(), so that the call that ends the change
    // matches the one that began it.
    if (first == 0)
        return tableReset();
    endInsertRows();
}

void LogTableModel::rowsAboutToBeRemoved(int first, int last)
{
    if (first == 0)
        return tableAboutToBeReset();
    beginRemoveRows({}, first - 1, last - 1);
}

void LogTableModel::rowsRemoved(int first, int)
{
    if (first == 0)
        return tableReset();
    endRemoveRows();
}

void LogTableModel::columnsAboutToBeInserted(int first, int last)
{
    beginInsertColumns({}, first, last);
}

void LogTableModel::columnsInserted(int, int)
{
    endInsertColumns();
}

void LogTableModel::columnsAboutToBeRemoved(int first, int last)
{
    beginRemoveColumns({}, first, last);
}

void LogTableModel::columnsRemoved(int, int)
{
    endRemoveColumns();
}

void LogTableModel::tableAboutToBeReset()
{
    m_resetting = true;
    beginResetModel();
}

void LogTableModel::tableReset()
{
    m_resetting = false;
    endResetModel();
}

void LogTableModel::selectionChanged(const CellRange &selection)
{
    emit selectionWanted(selection);
}

void LogTableModel::autoSizeRequested(bool fitToWidth)
{
    emit autoSizeWanted(fitToWidth);
}

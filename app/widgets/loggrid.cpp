// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/loggrid.h"

#include "widgets/bytetext.h"
#include "widgets/logtablemodel.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QToolTip>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Texts measured beside the rows in view: the longest in bytes of each column.
constexpr int LongestTexts = 16;
// Rows whose lengths are compared at most, and the blocks they are spread in
// over a larger table.
constexpr int ScannedRows = 8192;
constexpr int SampleBlocks = 64;
// Room left and right of a cell's text.
constexpr int CellPadding = 12;

class GridStyle : public QProxyStyle {
public:
    QColor gridLines{128, 128, 128};

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_Table_GridLineColor)
            return int(gridLines.rgba());
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

LogGrid::LogGrid(LogTableModel *model, QWidget *parent)
    : QTableView(parent), m_model(model), m_style(std::make_unique<GridStyle>())
{
    setObjectName(QStringLiteral("logGrid"));
    setModel(model);
    setStyle(m_style.get());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSortingEnabled(false);
    setDragEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(true);
    // Tab leaves the grid for the next control; the arrow keys move between cells.
    setTabKeyNavigation(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setFixedHeight(RowHeight);
    header->setMinimumSectionSize(4);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &pos) {
        const int column = header->logicalIndexAt(pos);
        if (column >= 0 && m_model->table().rowCount() > 0)
            emit cellContextMenuRequested(0, column, header->mapToGlobal(pos));
    });

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &LogGrid::reportSelection);
    connect(model, &QAbstractItemModel::modelReset, this, &LogGrid::reportSelection);
    connect(model, &LogTableModel::selectionWanted, this, &LogGrid::showSelection);
    connect(model, &LogTableModel::autoSizeWanted, this, &LogGrid::autoSizeColumns);
    applyColors();
}

LogGrid::~LogGrid()
{
    // The style must not outlive its use by the widget.
    setStyle(nullptr);
}

void LogGrid::applyColors()
{
    const GridColors &colors = m_model->colors();
    static_cast<GridStyle *>(m_style.get())->gridLines = colors.gridLines;
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, colors.selection);
        colours.setColor(group, QPalette::HighlightedText, colors.text);
    }
    colours.setColor(QPalette::Text, colors.text);
    setPalette(colours);
    viewport()->update();
}

void LogGrid::showSelection(const CellRange &range)
{
    if (m_syncingSelection)
        return;
    m_syncingSelection = true;
    if (range.isEmpty()) {
        selectionModel()->clearSelection();
    } else {
        const int first = std::max(range.firstRow, 1) - 1;
        const int last = std::min(range.lastRow - 1, m_model->rowCount() - 1);
        if (first <= last && m_model->columnCount() > 0)
            selectionModel()->select(QItemSelection(m_model->index(first, 0),
                                                    m_model->index(last, m_model->columnCount() - 1)),
                                     QItemSelectionModel::ClearAndSelect);
    }
    m_syncingSelection = false;
}

void LogGrid::reportSelection()
{
    if (m_syncingSelection)
        return;
    // The table keeps the bounding range of what is selected.
    CellRange bounds;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        const int top = LogTableModel::tableRow(range.top());
        const int bottom = LogTableModel::tableRow(range.bottom());
        if (bounds.isEmpty()) {
            bounds = {top, range.left(), bottom, range.right()};
            continue;
        }
        bounds.firstRow = std::min(bounds.firstRow, top);
        bounds.firstColumn = std::min(bounds.firstColumn, range.left());
        bounds.lastRow = std::max(bounds.lastRow, bottom);
        bounds.lastColumn = std::max(bounds.lastColumn, range.right());
    }
    m_syncingSelection = true;
    m_model->table().setSelection(bounds);
    m_syncingSelection = false;
}

std::pair<int, int> LogGrid::rowsInView() const
{
    // Table rows; a grid not laid out yet shows the rows from the top that
    // its height holds.
    const int rows = m_model->table().rowCount();
    const int top = rowAt(0);
    const int first = top >= 0 ? LogTableModel::tableRow(top) : 1;
    const int bottom = rowAt(viewport()->height() - 1);
    const int last = bottom >= 0 ? LogTableModel::tableRow(bottom) : first + viewport()->height() / RowHeight;
    return {first, std::min(last, rows - 1)};
}

std::vector<int> LogGrid::sampledRows() const
{
    // Table rows, header excluded: every row of a small table, evenly spread
    // blocks of a large one (the first and the last among them), so that
    // fitting a log of a million rows costs what fitting one of ScannedRows
    // does.
    const int dataRows = m_model->table().rowCount() - 1;
    std::vector<int> sample;
    if (dataRows <= ScannedRows) {
        sample.resize(std::size_t(std::max(dataRows, 0)));
        std::iota(sample.begin(), sample.end(), 1);
        return sample;
    }
    constexpr int BlockRows = ScannedRows / SampleBlocks;
    sample.reserve(ScannedRows);
    for (int block = 0; block < SampleBlocks; ++block) {
        const int first = 1 + int(qint64(dataRows - BlockRows) * block / (SampleBlocks - 1));
        for (int row = first; row < first + BlockRows; ++row)
            sample.push_back(row);
    }
    return sample;
}

int LogGrid::measureColumn(int column, const std::vector<int> &sample, std::pair<int, int> shown) const
{
    const LogTable::ColumnView cells = m_model->table().column(column);
    const QFontMetrics cellMetrics(font());
    const QFontMetrics headerMetrics(horizontalHeader()->font());
    int width = headerMetrics.horizontalAdvance(textFromBytes(cells.text(0)));
    auto measure = [&](int row) {
        width = std::max(width, cellMetrics.horizontalAdvance(textFromBytes(cells.text(row))));
    };

    // The rows in view are measured in pixels; of the others the longest in
    // bytes stand for them.
    for (int row = shown.first; row <= shown.second; ++row)
        measure(row);
    std::vector<std::pair<std::size_t, int>> longest;
    for (const int row : sample) {
        if (row >= shown.first && row <= shown.second)
            continue;
        const std::size_t length = cells.text(row).size();
        if (int(longest.size()) < LongestTexts) {
            longest.emplace_back(length, row);
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
        } else if (length > longest.front().first) {
            std::pop_heap(longest.begin(), longest.end(), std::greater<>());
            longest.back() = {length, row};
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
        }
    }
    for (const auto &[length, row] : longest)
        measure(row);
    return width + CellPadding;
}

void LogGrid::autoSizeColumns(bool fitToWidth)
{
    const int columns = m_model->columnCount();
    const std::vector<int> sample = sampledRows();
    const std::pair<int, int> shown = rowsInView();
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        const int width = measureColumn(column, sample, shown);
        setColumnWidth(column, width);
        total += width;
    }
    if (fitToWidth && columns > 0 && total < viewport()->width()) {
        const int extra = viewport()->width() - total;
        for (int column = 0; column < columns; ++column)
            setColumnWidth(column, columnWidth(column) + extra / columns + (column < extra % columns ? 1 : 0));
    }
    viewport()->update();
}

bool LogGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = visualRect(index);
        if (QFontMetrics(font()).horizontalAdvance(text) + CellPadding > cell.width()) {
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void LogGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click names the cell under the pointer. The keyboard (the Menu
    // key, which the X11 platform turns into this event at the pointer's
    // place) names the current cell instead, wherever the pointer rests.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    m_keyboardMenuShown = fromKeyboard;
    const QModelIndex index = fromKeyboard ? currentIndex() : indexAt(viewport()->mapFromGlobal(event->globalPos()));
    event->accept();
    if (!index.isValid())
        return;
    QPoint where = viewport()->mapFromGlobal(event->globalPos());
    if (fromKeyboard) {
        scrollTo(index);
        where = visualRect(index).center();
    }
    emit cellContextMenuRequested(LogTableModel::tableRow(index.row()), index.column(), viewport()->mapToGlobal(where));
}

void LogGrid::keyPressEvent(QKeyEvent *event)
{
    // Where the platform has already turned the Menu key into a context menu
    // event, its key press follows and must not open a second menu.
    const bool menuShown = std::exchange(m_keyboardMenuShown, false);
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (menuKey && menuShown)
        return;
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos(), event->modifiers());
    contextMenuEvent(&menu);
    m_keyboardMenuShown = false;
}

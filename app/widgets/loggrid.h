// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <QTableView>

#include <memory>
#include <utility>
#include <vector>

class LogTableModel;
class QProxyStyle;

/**
 * The grid the log table is shown in, inside a thin border: 18-pixel rows,
 * the header row as the only fixed row, whole rows selected (several at
 * once), cells edited in place, no sorting, and a tooltip with the whole text
 * of a cell whose text is cut. The user's selection is told to the table; a selection the core
 * sets or clears is shown.
 */
class LogGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int RowHeight = 18;

    explicit LogGrid(LogTableModel *model, QWidget *parent = nullptr);
    ~LogGrid() override;

    /// Fits every column to its widest text, header included. Only a bounded
    /// sample is measured, whatever the table's size: the rows in view (the
    /// top rows before the grid is laid out), and the longest texts of each
    /// column among every row of a table of up to 8,192 rows, or among
    /// evenly spread blocks of as many rows in a larger one.
    /// With fitToWidth, columns narrower in total than the grid are then
    /// widened evenly to fill it.
    void autoSizeColumns(bool fitToWidth = false);

    /// Applies the grid colours of the model (lines, selection) and repaints.
    void applyColors();

signals:
    /// A right click on a cell, or the Menu key or Shift+F10 on the current
    /// cell; row 0 is the header row.
    void cellContextMenuRequested(int row, int column, const QPoint &globalPos);

protected:
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showSelection(const CellRange &range);
    void reportSelection();
    std::pair<int, int> rowsInView() const;
    std::vector<int> sampledRows() const;
    int measureColumn(int column, const std::vector<int> &sample, std::pair<int, int> shown) const;

    LogTableModel *m_model;
    std::unique_ptr<QProxyStyle> m_style;
    bool m_syncingSelection = false;
    bool m_keyboardMenuShown = false;
};

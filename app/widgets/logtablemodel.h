// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <QAbstractTableModel>
#include <QColor>

/// The colours the table is drawn in; the initial values are the readers'
/// defaults of the settings.
struct GridColors {
    QColor background{192, 192, 192}; ///< the Normal state
    QColor text{0, 0, 150};
    QColor selection{255, 128, 0};
    QColor valid{100, 255, 100};
    QColor invalid{255, 0, 0};
    QColor succeeded{200, 255, 200};
    QColor failed{255, 200, 200};
    QColor gridLines{128, 128, 128};

    QColor forState(CellState state) const;
    bool operator==(const GridColors &) const = default;
};

/**
 * Shows a LogTable to a Qt view. The table's header row (row 0) is the
 * model's horizontal header; table row r + 1 is model row r. Cells are
 * shown as UTF-8 when valid, else as Latin-1, and written back as UTF-8.
 * Every change the table reports becomes the matching model signal, with
 * exact ranges; the model never copies the table. A checked cell tells its
 * verdict as Qt::AccessibleDescriptionRole ("valid", "invalid: not in the
 * band list", "succeeded", "failed"), so that it is not told by colour alone.
 *
 * The table must outlive the model.
 */
class LogTableModel : public QAbstractTableModel, private LogTableObserver {
    Q_OBJECT

public:
    explicit LogTableModel(LogTable &table, QObject *parent = nullptr);
    ~LogTableModel() override;

    LogTable &table() const { return m_table; }

    const GridColors &colors() const { return m_colors; }
    /// Repaints every cell when the colours change.
    void setColors(const GridColors &colors);

    /// The table row a model row shows.
    static int tableRow(int modelRow) { return modelRow + 1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    /// The user typed over a data cell (table row `row`), which held `previous`.
    void cellEdited(int row, int column, const QByteArray &previous);
    /// The table asked for its columns to be fitted to their texts.
    void autoSizeWanted(bool fitToWidth);
    /// The core set or cleared the table's selection.
    void selectionWanted(const CellRange &selection);

private:
    void textsChanged(const CellRange &range) override;
    void statesChanged(const CellRange &range) override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void columnsAboutToBeInserted(int first, int last) override;
    void columnsInserted(int first, int last) override;
    void columnsAboutToBeRemoved(int first, int last) override;
    void columnsRemoved(int first, int last) override;
    void tableAboutToBeReset() override;
    void tableReset() override;
    void selectionChanged(const CellRange &selection) override;
    void autoSizeRequested(bool fitToWidth) override;

    void cellsChanged(const CellRange &range, const QList<int> &roles);
    /// A cell's verdict in words, for assistive technology (empty when unchecked).
    QString verdictText(CellState state, int column) const;

    LogTable &m_table;
    GridColors m_colors;
    // A structural change that touches the header row is told as a reset.
    bool m_resetting = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDockWidget>

class ResponseLog;
class SettingsStore;

/**
 * The bar along the bottom of the main window that holds the brief log. It
 * docks only along the bottom and may float, at 450 x 120 the first time.
 * Its docked height is the one the user last left it at while docked; the
 * main window keeps it between runs.
 */
class BriefLogDock : public QDockWidget {
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 450;
    static constexpr int DefaultHeight = 120;
    /// The least height the bar takes when docked.
    static constexpr int MinimumHeight = 32;

    explicit BriefLogDock(QWidget *parent = nullptr);

    ResponseLog *log() const { return m_log; }

    /// Applies the brief log's appearance values the store holds (its
    /// background is BriefWindow).
    void readAppearance(const SettingsStore &store);
    /// Makes the docked height max(height, MinimumHeight). Call once the bar
    /// is docked in its main window.
    void setDockedHeight(int height);
    /// The docked height as the user last left it.
    int dockedHeight() const { return m_dockedHeight; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ResponseLog *m_log;
    int m_dockedHeight = DefaultHeight;
    bool m_hasFloated = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDockWidget>

class ResponseLog;

/**
 * The bar along the bottom of the main window that holds the brief log. It
 * docks only along the bottom and may float. Its docked height is kept in
 * the settings between runs.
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

    /// Reads the brief log's appearance settings again.
    void loadAppearance();
    /// Reads BriefBarHeight and makes the docked height max(value, 32). Call once the
    /// bar is docked in its main window.
    void loadBarHeight();
    /// Writes the docked height, as the user last left it, to BriefBarHeight.
    void saveBarHeight() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ResponseLog *m_log;
    int m_dockedHeight = DefaultHeight;
};

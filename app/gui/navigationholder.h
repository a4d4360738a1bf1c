// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolBar>

/**
 * The toolbar that holds the navigation bar along the left edge of the main
 * window, so that the bar spans the full height between the toolbar and the
 * status bar. It is exactly as wide as the (fixed) width of the widget it
 * holds: a plain toolbar
 * adds room of its own beside it, which would keep a collapsed bar from
 * taking only its few pixels and leave columns that belong to nobody.
 */
class NavigationHolder : public QToolBar {
    Q_OBJECT

public:
    NavigationHolder(const QString &title, QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget *m_content;
};

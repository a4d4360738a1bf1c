// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

#include <vector>

class NavigationBar;

/**
 * What assistive technology sees of the navigation bar: a page-tab list with
 * one page tab per folder, named by the folder's caption, selected while its
 * folder is open and focused while the keyboard is on it, with a press action
 * that opens the folder as a click does. The folders' pages are the list's
 * further children, so that the open pane stays reachable in the tree.
 */
class NavigationBarAccessible : public QAccessibleWidget {
public:
    explicit NavigationBarAccessible(NavigationBar *bar);
    ~NavigationBarAccessible() override;

    /// Makes every NavigationBar created from now on answer with this interface.
    static void install();

    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    NavigationBar *bar() const;

private:
    /// The widgets of the pages, children of the bar, after the tabs.
    QList<QWidget *> pageWidgets() const;
    void dropTabs();

    // One tab per folder, made on first request; their ids are the bridge's.
    mutable std::vector<QAccessible::Id> m_tabs;
};

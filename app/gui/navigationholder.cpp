// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/navigationholder.h"

NavigationHolder::NavigationHolder(const QString &title, QWidget *content, QWidget *parent)
    : QToolBar(title, parent), m_content(content)
{
}

QSize NavigationHolder::sizeHint() const
{
    // Read on each call, so a later change to the content's minimum width is picked up.
    return {m_content->minimumWidth(), QToolBar::sizeHint().height()};
}

QSize NavigationHolder::minimumSizeHint() const
{
    // Same width as sizeHint(), leaving no slack to shrink into.
    return {m_content->minimumWidth(), QToolBar::minimumSizeHint().height()};
}

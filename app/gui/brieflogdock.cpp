// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/brieflogdock.h"

#include "gui/logappearance.h"
#include "settings/settingsstore.h"
#include "widgets/responselog.h"

#include <QMainWindow>
#include <QResizeEvent>

#include <algorithm>

BriefLogDock::BriefLogDock(QWidget *parent)
    : QDockWidget(QStringLiteral("Brief Response"), parent),
      m_log(new ResponseLog(QColor(230, 230, 240), this))
{
    setObjectName(QStringLiteral("briefBar"));
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_log->setObjectName(QStringLiteral("briefLog"));
    m_log->setAccessibleName(QStringLiteral("Brief log"));
    m_log->setFrameShape(QFrame::Panel);
    m_log->setFrameShadow(QFrame::Plain);
    m_log->setLineWidth(1);
    // The bar may be dragged down to its least height; the log then shows a line or none.
    m_log->setMinimumHeight(1);
    setWidget(m_log);
    setMinimumHeight(MinimumHeight);
    // The first float takes the bar's own size; later floats keep the place
    // and size the user last gave the floating bar.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating && !m_hasFloated) {
            m_hasFloated = true;
            resize(DefaultWidth, DefaultHeight);
        }
    });
}

void BriefLogDock::readAppearance(const SettingsStore &store)
{
    readLogAppearance(*m_log, store, Setting::BriefWindow);
}

void BriefLogDock::setDockedHeight(int height)
{
    height = std::max(height, int(MinimumHeight));
    m_dockedHeight = height;
    if (auto *frame = qobject_cast<QMainWindow *>(parentWidget()); frame && !isFloating())
        frame->resizeDocks({this}, {height}, Qt::Vertical);
}

QSize BriefLogDock::sizeHint() const
{
    return {DefaultWidth, m_dockedHeight};
}

void BriefLogDock::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    // A hidden or floating bar keeps the height it had when docked.
    if (!isFloating() && isVisible())
        m_dockedHeight = event->size().height();
}

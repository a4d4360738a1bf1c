// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/navigationbaraccessible.h"

#include "widgets/navigationbar.h"

#include <QPointer>

namespace {

/// One folder of the bar as a page tab.
class FolderTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    FolderTab(NavigationBar *bar, int folder) : m_bar(bar), m_folder(folder) {}

    // The index check matters as well as the pointer: a tab handed out earlier can outlast its
    // folder, and the QPointer turns null once the bar is destroyed.
    bool isValid() const override { return m_bar && m_folder < m_bar->folderCount(); }
    // A folder button is painted by the bar and has no QObject of its own, so a tab can only be
    // recognised by its interface pointer, as indexOfChild() does.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface *parent() const override { return m_bar ? QAccessible::queryAccessibleInterface(m_bar) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_bar->folderCaption(m_folder);
        case QAccessible::Description:
            return m_folder == m_bar->selectedFolder() ? QStringLiteral("open") : QString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect button = m_bar->folderButtonRect(m_folder);
        // Button rectangles are in the bar's coordinates, while accessibility clients expect
        // screen coordinates. A button that does not fit gives an empty rectangle, passed on as a
        // null one rather than as a position.
        return button.isEmpty() ? QRect() : QRect(m_bar->mapToGlobal(button.topLeft()), button.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_folder == m_bar->selectedFolder();
        // The bar remembers its current folder even while the focus is elsewhere, so both
        // conditions are needed.
        s.focused = m_bar->hasFocus() && m_folder == m_bar->currentFolder();
        s.disabled = !m_bar->isEnabled();
        if (!m_bar->isVisible() || m_bar->folderButtonRect(m_folder).isEmpty())
            s.invisible = s.offscreen = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        // A client may call this on a tab it has kept since before the folder or the bar went
        // away, and a disabled bar must not react to it.
        if (!isValid() || !m_bar->isEnabled())
            return;
        if (name == pressAction())
            m_bar->activateFolder(m_folder);
        else if (name == setFocusAction()) {
            // The folder is chosen before the focus moves, so that the bar already reports this
            // tab as current when it receives the focus.
            m_bar->setCurrentFolder(m_folder);
            m_bar->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<NavigationBar> m_bar;
    int m_folder;
};

// Qt offers each class name of an object's hierarchy in turn, so classes derived from the bar are
// matched too. The name test is what justifies the static_cast; null leaves the object to other
// factories.
QAccessibleInterface *navigationBarFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("NavigationBar") && object && object->isWidgetType())
        return new NavigationBarAccessible(static_cast<NavigationBar *>(object));
    return nullptr;
}

} // namespace

NavigationBarAccessible::NavigationBarAccessible(NavigationBar *bar)
    : QAccessibleWidget(bar, QAccessible::PageTabList)
{
}

NavigationBarAccessible::~NavigationBarAccessible()
{
    dropTabs();
}

// The static local is initialised once, so further calls do not register the factory again.
void NavigationBarAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(navigationBarFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

NavigationBar *NavigationBarAccessible::bar() const
{
    return static_cast<NavigationBar *>(widget());
}

// The registered tabs belong to Qt's accessibility cache, so they are deleted through their ids.
// Interface pointers obtained from child() for them dangle afterwards.
void NavigationBarAccessible::dropTabs()
{
    for (QAccessible::Id id : m_tabs)
        QAccessible::deleteAccessibleInterface(id);
    m_tabs.clear();
}

// Only visible children count, so the list changes whenever another folder opens. The order is
// that of the bar's child list.
QList<QWidget *> NavigationBarAccessible::pageWidgets() const
{
    QList<QWidget *> pages;
    for (QObject *object : bar()->children()) {
        auto *page = qobject_cast<QWidget *>(object);
        if (page && !page->isWindow() && page->isVisible())
            pages.append(page);
    }
    return pages;
}

int NavigationBarAccessible::childCount() const
{
    return bar()->folderCount() + int(pageWidgets().size());
}

// Tabs come first, then pages: with 3 folders and 2 visible pages, indices 0 to 2 are tabs and
// index 4 is pages[1]. Past the end the answer is null.
QAccessibleInterface *NavigationBarAccessible::child(int index) const
{
    const int folders = bar()->folderCount();
    if (index < 0)
        return nullptr;
    if (index < folders) {
        // A bar that lost folders since the tabs were made starts afresh.
        if (int(m_tabs.size()) > folders)
            const_cast<NavigationBarAccessible *>(this)->dropTabs();
        // All missing tabs are made at once, in order, which keeps m_tabs[i] the tab of folder i.
        // The current size is the next folder's index.
        while (int(m_tabs.size()) < folders)
            m_tabs.push_back(QAccessible::registerAccessibleInterface(new FolderTab(bar(), int(m_tabs.size()))));
        return QAccessible::accessibleInterface(m_tabs[index]);
    }
    const QList<QWidget *> pages = pageWidgets();
    if (index - folders < pages.size())
        return QAccessible::queryAccessibleInterface(pages[index - folders]);
    return nullptr;
}

int NavigationBarAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // Only tabs already made can be asked about, so searching the ids held so far is enough.
    for (int i = 0; i < int(m_tabs.size()); ++i)
        if (QAccessible::accessibleInterface(m_tabs[i]) == child)
            return i;
    if (QObject *object = child->object()) {
        // An object that is no widget casts to null, which the page list never contains, so it
        // ends in -1.
        const int page = int(pageWidgets().indexOf(qobject_cast<QWidget *>(object)));
        if (page >= 0)
            return bar()->folderCount() + page;
    }
    return -1;
}

QAccessibleInterface *NavigationBarAccessible::focusChild() const
{
    // The focus widget is the bar itself, so the tab has to be named here; focus inside a hosted
    // window is left to the base class.
    if (bar()->hasFocus())
        return child(bar()->currentFolder());
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface *NavigationBarAccessible::childAt(int x, int y) const
{
    const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
    // The base class finds only child widgets, which the painted buttons are not. The empty
    // rectangle of a button that does not fit contains no point.
    for (int i = 0; i < bar()->folderCount(); ++i)
        if (bar()->folderButtonRect(i).contains(local))
            return child(i);
    return QAccessibleWidget::childAt(x, y);
}

QString NavigationBarAccessible::text(QAccessible::Text t) const
{
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty())
        text = QStringLiteral("Folders");
    return text;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/navigationbar.h"

#include "widgets/navigationbaraccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyleOptionFocusRect>
#include <QTimerEvent>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Draws a side bar with a title on top, the open folder's groups and windows in the middle and the
// folder buttons at the bottom; mouse and keyboard open folders, and a drag resizes the bar.
// m_selected is the open folder, m_current the one the keyboard is on and m_hot the one with the
// hover look. Geometry is computed afresh from the size and the folder list, so painting, hit
// tests and window layout agree. openFolder() starts a slide between two pictures; while its timer
// runs, the item windows stay hidden and layout waits for finishSlide().
const QColor BandColor(100, 100, 200);
const QColor TitleShadow(0, 0, 50);
const QColor HoverFill(200, 200, 220);

} // namespace

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigationBar"));
    setMouseTracking(true);
    // Qt no longer clears the background, so each paint has to cover the whole bar: paintBar()
    // fills it first, and the slide starts with a full old picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    NavigationBarAccessible::install();

    m_groupFont = font();
    m_buttonFont = font();
    m_buttonFont.setWeight(QFont::DemiBold);
    m_titleFont = QFont(QStringLiteral("Terminal"));
    m_titleFont.setStyleHint(QFont::TypeWriter);
    m_titleFont.setPixelSize(20);
    m_titleFont.setWeight(QFont::DemiBold);

    setFixedWidth(m_width);
}

NavigationBar::~NavigationBar() = default;

int NavigationBar::addFolder(const QString &caption, const QIcon &icon, int data)
{
    m_folders.push_back(Folder{caption, icon, data, {}});
    if (m_folders.size() == 1)
        m_title = caption;
    update();
    return folderCount() - 1;
}

int NavigationBar::addGroup(const QString &caption, int data)
{
    if (m_folders.empty())
        return -1;
    auto &groups = m_folders.back().groups;
    groups.push_back(Group{caption, data, {}});
    return int(groups.size()) - 1;
}

int NavigationBar::addItem(QWidget *window, int height)
{
    if (m_folders.empty() || m_folders.back().groups.empty() || !window)
        return -1;
    auto &items = m_folders.back().groups.back().items;
    window->hide();
    // The bar becomes the parent and so deletes the window with itself; layoutWindows() shows it
    // if its folder is open and there is room.
    window->setParent(this);
    items.push_back(Item{window, height});
    layoutWindows();
    return int(items.size()) - 1;
}

QWidget *NavigationBar::setItemWindow(int folder, int group, int item, QWidget *window)
{
    if (folder < 0 || folder >= folderCount() || !window)
        return nullptr;
    auto &groups = m_folders[folder].groups;
    if (group < 0 || group >= int(groups.size()))
        return nullptr;
    auto &items = groups[group].items;
    if (item < 0 || item >= int(items.size()))
        return nullptr;
    QWidget *old = items[item].window;
    if (old)
        old->hide();
    window->hide();
    window->setParent(this);
    items[item].window = window;
    layoutWindows();
    // The old window is hidden but still a child of the bar, so it is deleted with the bar unless
    // the caller takes it over. A null result can also mean a wrong index or a null window.
    return old;
}

std::vector<QWidget *> NavigationBar::folderWindows(int folder) const
{
    std::vector<QWidget *> windows;
    if (folder < 0 || folder >= folderCount())
        return windows;
    for (const Group &group : m_folders[folder].groups)
        for (const Item &item : group.items)
            if (item.window)
                windows.push_back(item.window);
    return windows;
}

QString NavigationBar::folderCaption(int folder) const
{
    return folder >= 0 && folder < folderCount() ? m_folders[folder].caption : QString();
}

void NavigationBar::setCurrentFolder(int folder)
{
    if (folder < 0 || folder >= folderCount() || folder == m_current)
        return;
    const QRect before = folderButtonRect(m_current);
    m_current = folder;
    update(before);
    update(folderButtonRect(m_current));
    announceCurrent();
}

void NavigationBar::announceCurrent()
{
    if (!hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(m_current);
    QAccessible::updateAccessibility(&focus);
}

void NavigationBar::activateFolder(int folder)
{
    if (folder < 0 || folder >= folderCount())
        return;
    // Moves the keyboard position first: openFolder() sets m_current too but does not announce it,
    // so the focus event has to come from here.
    setCurrentFolder(folder);
    openFolder(folder);
    emit folderClicked(folder);
}

void NavigationBar::openFolder(int folder)
{
    if (folder < 0 || folder >= folderCount())
        return;
    if (folder != m_selected && QAccessible::isActive()) {
        QAccessible::State selected;
        selected.selected = true;
        for (int tab : {m_selected, folder}) {
            QAccessibleStateChangeEvent change(this, selected);
            change.setChild(tab);
            QAccessible::updateAccessibility(&change);
        }
        QAccessibleEvent selection(this, QAccessible::Selection);
        selection.setChild(folder);
        QAccessible::updateAccessibility(&selection);
    }
    // A hidden bar, or one narrower than its splitter, switches at once. A visible one slides even
    // when the folder is already open.
    const bool slide = isVisible() && width() >= SplitterWidth;
    // Taken before the windows are hidden and m_selected changes, as it has to show the old
    // folder. During a running slide it catches the half-risen picture, which is what paintEvent()
    // draws then.
    if (slide)
        m_slideFrom = grab();
    if (slide || folder != m_selected)
        hideAllWindows();
    m_selected = folder;
    m_current = folder;
    m_title = m_folders[folder].caption;
    if (!slide) {
        layoutWindows();
        update();
        return;
    }

    // The new picture rises from the bottom of the content area in steps of an
    // eighth of its height, one every 30 ms; the event loop runs in between.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels but painted in logical ones: at ratio 2 a bar of 200 by 500 gets a
    // pixmap of 400 by 1000.
    m_slideTo = QPixmap(size() * ratio);
    m_slideTo.setDevicePixelRatio(ratio);
    {
        // paintBar() leaves out the item windows, which are child widgets; they appear only when
        // the slide has finished. The inner scope ends the painter before the pixmap is drawn
        // from.
        QPainter painter(&m_slideTo);
        paintBar(painter);
    }
    // With bottom at 400 the step is 50 and the strip starts at 390, 10 high. Ticks move it to
    // 340, 290 and so on to 40, and the eighth gives -10, which ends the slide. max() keeps the
    // step above 0, so the slide over a tiny content area ends too.
    const int bottom = contentRect().bottom() + 1;
    m_slideStep = std::max(1, bottom / 8);
    m_slideY = bottom - 10;
    m_slideHeight = 10;
    m_slide.start(SlideStepMs, this);
    update();
}

void NavigationBar::finishSlide()
{
    // The timer must stop first, as layoutWindows() does nothing while it is active.
    m_slide.stop();
    m_slideFrom = {};
    m_slideTo = {};
    layoutWindows();
    update();
}

void NavigationBar::setBarWidth(int width)
{
    m_width = std::max(width, CollapsedWidth);
    setFixedWidth(m_width);
    layoutWindows();
    update();
}

int NavigationBar::usableWidth() const
{
    return std::max(0, width() - SplitterWidth);
}

QRect NavigationBar::folderButtonRect(int folder) const
{
    if (folder < 0 || folder >= folderCount() || isCollapsed())
        return {};
    int top = height() - 1;
    // Buttons stack upwards from the bottom edge, the last folder lowest. With three folders, the
    // top of folder 1 lies one ButtonHeight plus one ButtonGap above that of folder 2. A button
    // that would reach into the title gets an empty rectangle, so in a low bar the first folders
    // lose their buttons first.
    for (int i = folderCount() - 1; i >= folder; --i) {
        top -= ButtonHeight;
        if (top < TitleHeight)
            return {};
        if (i == folder)
            return QRect(1, top, usableWidth() - 1, ButtonHeight);
        top -= ButtonGap;
    }
    return {};
}

QRect NavigationBar::contentRect() const
{
    int bottom = height() - 1;
    // The first folder that still has a button has the topmost one, and the content ends a gap
    // above it. Without any button it runs to the bottom edge.
    for (int i = 0; i < folderCount(); ++i) {
        const QRect button = folderButtonRect(i);
        if (!button.isEmpty()) {
            bottom = button.top() - ButtonGap;
            break;
        }
    }
    return QRect(1, TitleHeight, usableWidth() - 1, std::max(0, bottom - TitleHeight));
}

QRect NavigationBar::splitterRect() const
{
    return QRect(width() - SplitterWidth, 0, SplitterWidth, height());
}

int NavigationBar::folderAt(const QPoint &pos) const
{
    for (int i = 0; i < folderCount(); ++i)
        if (folderButtonRect(i).contains(pos))
            return i;
    return -1;
}

QSize NavigationBar::sizeHint() const
{
    return {m_width, TitleHeight + folderCount() * (ButtonHeight + ButtonGap) + 200};
}

QSize NavigationBar::minimumSizeHint() const
{
    // A minimum height of 0 lets a layout squeeze the bar; folderButtonRect() then drops the
    // buttons that no longer fit.
    return {m_width, 0};
}

void NavigationBar::hideAllWindows()
{
    for (int i = 0; i < folderCount(); ++i)
        for (QWidget *window : folderWindows(i))
            window->hide();
}

// Lays out the open folder from top to bottom, without touching a widget, for both layoutWindows()
// and paintContent(). Captions are pointers into m_folders, so a result must not be kept across a
// change to the folders or groups.
std::vector<NavigationBar::Placement> NavigationBar::placeOpenFolder() const
{
    std::vector<Placement> placed;
    if (m_folders.empty() || isCollapsed())
        return placed;
    const QRect inner = contentRect().adjusted(1, 1, -1, -1);
    const int end = inner.bottom() + 1;
    int y = inner.top();
    bool first = true;
    for (const Group &group : m_folders[m_selected].groups) {
        if (!first)
            y += GroupGap;
        first = false;
        // A group that lacks room for a full band ends the layout, with all later groups; the gap
        // may already have pushed y past the end.
        if (end - y < GroupBandHeight)
            break;
        const int band = group.caption.isEmpty() ? 8 : GroupBandHeight;
        placed.push_back(Placement{QRect(inner.left(), y, inner.width(), band), &group.caption, nullptr});
        y += band;
        for (const Item &item : group.items) {
            const int left = end - y;
            if (!item.window || left <= 0)
                continue;
            // Fill takes all the room left, so later items get none. With 200 pixels left, heights
            // of 80, Fill and 50 give 80, 120 and nothing; a single item of 250 would be cut to
            // 200.
            const int h = item.height == Fill ? left : std::min(item.height, left);
            placed.push_back(Placement{QRect(inner.left(), y, inner.width(), h), nullptr, item.window});
            y += h;
        }
    }
    return placed;
}

void NavigationBar::layoutWindows()
{
    // During a slide the windows would cover the moving picture; finishSlide() calls again.
    if (m_slide.isActive())
        return;
    const std::vector<Placement> placed = placeOpenFolder();
    // All folders are walked, not only the open one, so that windows of closed folders and those
    // without room are hidden.
    for (int i = 0; i < folderCount(); ++i) {
        for (QWidget *window : folderWindows(i)) {
            auto spot = std::find_if(placed.begin(), placed.end(),
                                     [window](const Placement &placement) { return placement.window == window; });
            if (spot == placed.end()) {
                window->hide();
                continue;
            }
            window->setGeometry(spot->rect);
            window->show();
        }
    }
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both pictures were made for the old size, so the slide ends at once.
    if (m_slide.isActive())
        finishSlide();
    layoutWindows();
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_slide.isActive()) {
        painter.drawPixmap(0, 0, m_slideFrom);
        // The source rectangle counts in pixmap pixels, hence the ratio; the target counts in
        // logical ones. The strip is the top m_slideHeight rows of the new picture, drawn over the
        // old one.
        const QRectF source(0, 0, width() * m_slideTo.devicePixelRatio(), m_slideHeight * m_slideTo.devicePixelRatio());
        painter.drawPixmap(QRectF(0, m_slideY, width(), m_slideHeight), m_slideTo, source);
        return;
    }
    paintBar(painter);
}

void NavigationBar::paintBar(QPainter &painter) const
{
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    if (isCollapsed())
        return;
    paintTitle(painter);
    for (int i = 0; i < folderCount(); ++i) {
        const QRect button = folderButtonRect(i);
        if (button.isEmpty())
            continue;
        painter.fillRect(QRect(button.left(), button.bottom() + 1, button.width(), ButtonGap), BandColor);
        drawFolderButton(painter, i);
    }
    paintContent(painter);
    qDrawShadeLine(&painter, width() - SplitterWidth + 2, 0, width() - SplitterWidth + 2, height(), colours, false);
}

void NavigationBar::paintTitle(QPainter &painter) const
{
    const QRect band(0, 0, usableWidth(), TitleHeight);
    qDrawShadeLine(&painter, band.topLeft(), band.topRight(), palette(), true, 1);
    qDrawShadeLine(&painter, band.topLeft(), band.bottomLeft(), palette(), true, 1);
    const QRect panel = band.adjusted(2, 2, 0, -1);
    painter.fillRect(panel, BandColor);

    painter.setFont(m_titleFont);
    const QRect textArea = panel.adjusted(6, 0, -6, 0);
    const QString text = painter.fontMetrics().elidedText(m_title, Qt::ElideRight, textArea.width());
    painter.setPen(TitleShadow);
    // The dark copy goes first, so that the white text, shifted 3 pixels up and left, lies over it
    // as over a shadow.
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.setPen(Qt::white);
    painter.drawText(textArea.translated(-3, -3), Qt::AlignCenter | Qt::TextSingleLine, text);
}

void NavigationBar::drawFolderButton(QPainter &painter, int folder) const
{
    const QRect button = folderButtonRect(folder);
    const QPalette &colours = palette();
    const bool open = folder == m_selected;
    if (folder == m_hot) {
        painter.fillRect(button, open ? colours.color(QPalette::Highlight) : HoverFill);
        if (folder == 0)
            qDrawShadeLine(&painter, button.topLeft(), button.topRight(), colours, true, 1);
    } else if (open) {
        painter.fillRect(button, colours.color(QPalette::Highlight));
    } else {
        qDrawShadePanel(&painter, button, colours, false, 1, &colours.brush(QPalette::Button));
    }

    // The icon is 16 pixels wide and starts 4 pixels in, so a button of 20 or less goes without;
    // the text starts at 24.
    if (button.width() > 20 && !m_folders[folder].icon.isNull())
        m_folders[folder].icon.paint(&painter, QRect(button.left() + 4, button.top() + 4, 16, 16));
    painter.setFont(m_buttonFont);
    painter.setPen(colours.color(open ? QPalette::HighlightedText : QPalette::ButtonText));
    const QRect textArea = button.adjusted(24, 0, -2, 0);
    const QString text =
        painter.fontMetrics().elidedText(m_folders[folder].caption, Qt::ElideRight, std::max(0, textArea.width()));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);

    if (hasFocus() && folder == m_current) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = button.adjusted(2, 2, -2, -2);
        option.backgroundColor = open ? colours.color(QPalette::Highlight) : colours.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void NavigationBar::paintContent(QPainter &painter) const
{
    const QRect content = contentRect();
    if (content.height() <= 0)
        return;
    const QPalette &colours = palette();
    qDrawShadePanel(&painter, content, colours, true, 1, &colours.brush(QPalette::Dark));
    // Only the bands are painted; the windows are child widgets that layoutWindows() puts in place
    // from the same placements.
    for (const Placement &placement : placeOpenFolder())
        if (placement.caption)
            drawGroupBand(painter, placement.rect, *placement.caption);
}

void NavigationBar::drawGroupBand(QPainter &painter, const QRect &band, const QString &caption) const
{
    const QPalette &colours = palette();
    if (caption.isEmpty()) {
        qDrawShadeLine(&painter, band.left(), band.top() + 3, band.right(), band.top() + 3, colours, true, 1);
        return;
    }
    painter.fillRect(band, colours.color(QPalette::Highlight));
    painter.setFont(m_groupFont);
    painter.setPen(colours.color(QPalette::HighlightedText));
    const QRect textArea = band.adjusted(4, 0, -2, 0);
    const QString text = painter.fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, textArea.width()));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void NavigationBar::setHot(int folder)
{
    if (folder != m_hot) {
        const QRect before = folderButtonRect(m_hot);
        m_hot = folder;
        update(before);
        update(folderButtonRect(m_hot));
    }
    // The hover look lasts the timeout after the pointer last moved in the
    // bar; the timer then drops it unless the pointer rests on that button.
    if (m_hot >= 0)
        m_hoverTimer.start(m_hoverTimeout, this);
    else
        m_hoverTimer.stop();
}

void NavigationBar::updateCursor(const QPoint &pos)
{
    if (m_resizing || isCollapsed() || splitterRect().contains(pos))
        setCursor(Qt::SplitHCursor);
    else if (folderAt(pos) >= 0)
        setCursor(Qt::ArrowCursor);
    else
        unsetCursor();
}

void NavigationBar::moveTracker(int x)
{
    QWidget *frame = window();
    // The tracker belongs to the top-level window, since it has to show beyond the bar's own edge
    // when the bar is dragged wider. It is made once and reused.
    if (!m_tracker)
        m_tracker = new QRubberBand(QRubberBand::Line, frame);
    const QPoint topRight = mapTo(frame, QPoint(x, 0));
    m_tracker->setGeometry(topRight.x() - SplitterWidth, topRight.y(), SplitterWidth, height());
    m_tracker->show();
    m_tracker->raise();
}

void NavigationBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (isCollapsed() || splitterRect().contains(pos)) {
        m_resizing = true;
        // The distance from pointer to right edge is kept through the drag: at width 200, a press
        // at 195 gives 5, and a release at 245 sets the width to 250.
        m_dragOffset = width() - pos.x();
        setFocus(Qt::MouseFocusReason);
        moveTracker(pos.x() + m_dragOffset);
        updateCursor(pos);
        return;
    }
    const int folder = folderAt(pos);
    if (folder >= 0)
        openFolder(folder);
}

void NavigationBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_resizing) {
        moveTracker(pos.x() + m_dragOffset);
        return;
    }
    updateCursor(pos);
    const int folder = folderAt(pos);
    // Off the buttons the old value is passed again, which restarts the hover timer instead of
    // dropping the look at once.
    setHot(folder >= 0 ? folder : m_hot);
}

void NavigationBar::leaveEvent(QEvent *event)
{
    setHot(-1);
    QWidget::leaveEvent(event);
}

void NavigationBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (m_resizing) {
        m_resizing = false;
        if (m_tracker)
            m_tracker->hide();
        setBarWidth(m_dragOffset + pos.x());
        updateCursor(pos);
        emit barWidthChanged(m_width);
        return;
    }
    const int folder = folderAt(pos);
    if (folder >= 0)
        emit folderClicked(folder);
}

void NavigationBar::keyPressEvent(QKeyEvent *event)
{
    // Keys with Ctrl, Alt or Shift go to the base class, which leaves them to the parent; the
    // keypad flag is let through so that the keypad's arrows and Enter work.
    if (folderCount() == 0 || event->modifiers() & ~Qt::KeypadModifier)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentFolder(std::max(0, m_current - 1));
        break;
    case Qt::Key_Down:
        setCurrentFolder(std::min(folderCount() - 1, m_current + 1));
        break;
    case Qt::Key_Home:
        setCurrentFolder(0);
        break;
    case Qt::Key_End:
        setCurrentFolder(folderCount() - 1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateFolder(m_current);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

// With OtherFocusReason, which setFocus() gives by default, a valid m_current is kept, so code can
// set the current folder and then the focus.
void NavigationBar::focusInEvent(QFocusEvent *event)
{
    // The keyboard starts on the open folder.
    if (event->reason() != Qt::OtherFocusReason || m_current < 0 || m_current >= folderCount())
        m_current = m_selected;
    QWidget::focusInEvent(event);
    update();
    announceCurrent();
}

void NavigationBar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void NavigationBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_hoverTimer.timerId()) {
        // The timer repeats until stopped, and the hover check is wanted once.
        m_hoverTimer.stop();
        // Keeps the hover look only while the pointer still rests on that button.
        if (m_hot >= 0 && !folderButtonRect(m_hot).contains(mapFromGlobal(QCursor::pos())))
            m_hot = -1;
        update();
    } else if (event->timerId() == m_slide.timerId()) {
        // The sum of the two stays the same, so the strip's lower edge is fixed while its top
        // rises: 390 + 10, then 340 + 60.
        m_slideY -= m_slideStep;
        m_slideHeight += m_slideStep;
        if (m_slideY <= 0)
            finishSlide();
        else
            update();
    } else {
        QWidget::timerEvent(event);
    }
}

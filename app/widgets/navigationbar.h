// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QRubberBand;

/**
 * The navigation bar along the left edge of the main window. It shows one
 * folder at a time: a title band with the folder's caption, the folder's
 * groups with their hosted windows, and at the bottom a stack of folder
 * buttons, drawn from the bottom up. Pressing a button opens its folder with
 * a short slide; releasing it emits folderClicked(). The rightmost pixels are
 * a splitter that sets the bar's width, reported by barWidthChanged(). What a
 * folder or a width means is the owner's business.
 *
 * The bar owns its folders, groups and items, not the hosted windows: those
 * are its children, created hidden, and shown while their folder is open.
 *
 * By keyboard the bar takes the focus like any control: Up, Down, Home and
 * End move the focus between the folder buttons and Space or Enter opens the
 * focused folder as a click does. Assistive technology sees a page-tab list
 * with one page tab per folder (NavigationBarAccessible).
 */
class NavigationBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int TitleHeight = 35;
    static constexpr int ButtonHeight = 24;
    static constexpr int ButtonGap = 1;
    static constexpr int GroupBandHeight = 18;
    static constexpr int GroupGap = 7;
    static constexpr int SplitterWidth = 5;
    /// The least width; a bar this narrow is drawn collapsed.
    static constexpr int CollapsedWidth = 4;
    static constexpr int DefaultWidth = 200;
    /// An item height that takes all the height left in the folder.
    static constexpr int Fill = -1;
    /// How long a button keeps its hover look after the pointer last moved in
    /// the bar, unless the pointer rests on it (by default). Leaving the bar
    /// drops the hover look at once.
    static constexpr int HoverTimeoutMs = 5000;
    static constexpr int SlideStepMs = 30;

    explicit NavigationBar(QWidget *parent = nullptr);
    ~NavigationBar() override;

    /// Adds a folder and returns its index. The first folder's caption becomes the title.
    int addFolder(const QString &caption, const QIcon &icon, int data = 0);
    /// Adds a group to the last folder and returns its index within it.
    int addGroup(const QString &caption, int data = 0);
    /// Hosts a window in the last group of the last folder and returns its
    /// index within the group. The window becomes a hidden child of the bar.
    int addItem(QWidget *window, int height = Fill);

    /// Puts `window` in place of an item's window and returns the old one,
    /// which the caller owns from then on (null when there is no such item).
    QWidget *setItemWindow(int folder, int group, int item, QWidget *window);

    int folderCount() const { return int(m_folders.size()); }
    /// The hosted windows of a folder, in order.
    std::vector<QWidget *> folderWindows(int folder) const;
    int selectedFolder() const { return m_selected; }
    QString folderCaption(int folder) const;
    /// The folder whose button has the keyboard focus while the bar has it.
    int currentFolder() const { return m_current; }
    void setCurrentFolder(int folder);
    QString title() const { return m_title; }
    /// The folder whose button has the hover look, or -1.
    int hotFolder() const { return m_hot; }

    /// Opens a folder as a button press does: hides the other folders'
    /// windows and slides the new folder in without blocking.
    void openFolder(int folder);
    /// Opens a folder as the user does (a click, Space or Enter, the accessible
    /// press action): openFolder(), then folderClicked().
    void activateFolder(int folder);
    bool isSliding() const { return m_slide.isActive(); }

    void setHoverTimeout(int ms) { m_hoverTimeout = ms; }

    int barWidth() const { return m_width; }
    /// Widths below CollapsedWidth are raised to it.
    void setBarWidth(int width);

    /// A folder's button, or an empty rectangle when it does not fit.
    QRect folderButtonRect(int folder) const;
    QRect splitterRect() const;
    /// The area between the title band and the buttons.
    QRect contentRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The user opened `folder`: released the mouse over its button, or
    /// opened it by keyboard or through assistive technology.
    void folderClicked(int folder);
    /// The user dragged the splitter to a new width.
    void barWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

    /// Draws one folder button.
    virtual void drawFolderButton(QPainter &painter, int folder) const;
    /// Draws one group's caption band, or a line for a group without caption.
    virtual void drawGroupBand(QPainter &painter, const QRect &band, const QString &caption) const;

private:
    struct Item {
        QPointer<QWidget> window;
        int height = Fill;
    };
    struct Group {
        QString caption;
        int data = 0;
        std::vector<Item> items;
    };
    struct Folder {
        QString caption;
        QIcon icon;
        int data = 0;
        std::vector<Group> groups;
    };

    /// Where the open folder's group bands (caption set) and windows go.
    struct Placement {
        QRect rect;
        const QString *caption;
        QWidget *window;
    };
    std::vector<Placement> placeOpenFolder() const;

    bool isCollapsed() const { return width() <= CollapsedWidth; }
    int folderAt(const QPoint &pos) const;
    /// The bar's own picture, without the hosted windows.
    void paintBar(QPainter &painter) const;
    void paintTitle(QPainter &painter) const;
    void paintContent(QPainter &painter) const;
    int usableWidth() const;
    void finishSlide();
    void layoutWindows();
    void hideAllWindows();
    void setHot(int folder);
    void updateCursor(const QPoint &pos);
    void moveTracker(int x);
    /// Tells assistive technology which folder tab has the focus.
    void announceCurrent();

    std::vector<Folder> m_folders;
    int m_selected = 0;
    int m_current = 0;
    QString m_title;
    int m_hot = -1;
    int m_hoverTimeout = HoverTimeoutMs;
    int m_width = DefaultWidth;

    bool m_resizing = false;
    int m_dragOffset = 0;
    QRubberBand *m_tracker = nullptr;

    QBasicTimer m_hoverTimer;
    QBasicTimer m_slide;
    QPixmap m_slideFrom;
    QPixmap m_slideTo;
    int m_slideY = 0;
    int m_slideHeight = 0;
    int m_slideStep = 0;

    QFont m_groupFont;
    QFont m_buttonFont;
    QFont m_titleFont;
};

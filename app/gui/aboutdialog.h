// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class ColorSwatch;
class QPushButton;

/**
 * The About box: the program's name and version, one line on what it is, and
 * two links to the project's own pages, opened with the desktop's browser,
 * and a Close button. The Close button has the focus first; Tab reaches the
 * links, where Enter or Space opens the focused link. Enter elsewhere, the
 * close box and Escape close the box.
 */
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    using LinkOpener = std::function<void(const QUrl &url)>;

    explicit AboutDialog(QWidget *parent = nullptr);

    /// The two pages the links open: the README, and its section on using the program.
    static QUrl firstHomePage();
    static QUrl secondHomePage();

    ColorSwatch *firstLink() const { return m_firstLink; }
    ColorSwatch *secondLink() const { return m_secondLink; }
    QPushButton *closeButton() const { return m_close; }

    /// Replaces the desktop's browser (for tests); an empty opener restores it.
    static void setLinkOpener(LinkOpener opener);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ColorSwatch *m_firstLink;
    ColorSwatch *m_secondLink;
    QPushButton *m_close;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class ColorSwatch;

/**
 * The About box: the program's name and version, one line on what it is, and
 * two links to the project's own pages, opened with the desktop's browser.
 * It has no buttons; the close box, Escape and Enter close it.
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

    /// Replaces the desktop's browser (for tests); an empty opener restores it.
    static void setLinkOpener(LinkOpener opener);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ColorSwatch *m_firstLink;
    ColorSwatch *m_secondLink;
};

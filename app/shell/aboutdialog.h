#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class CColorLabel;

/**
 * The About box: the program's name and version, one line on what it is, and
 * two links to the project's own pages, opened with the desktop's browser.
 * It has no buttons; the close box, Escape and Enter close it.
 */
class CAboutDialog : public QDialog {
    Q_OBJECT

public:
    using LinkOpener = std::function<void(const QUrl &url)>;

    explicit CAboutDialog(QWidget *parent = nullptr);

    /// The two pages the links open: the README, and its section on using the program.
    static QUrl firstHomePage();
    static QUrl secondHomePage();

    CColorLabel *firstLink() const { return m_firstLink; }
    CColorLabel *secondLink() const { return m_secondLink; }

    /// Replaces the desktop's browser (for tests); an empty opener restores it.
    static void setLinkOpener(LinkOpener opener);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CColorLabel *m_firstLink;
    CColorLabel *m_secondLink;
};

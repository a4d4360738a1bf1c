// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/aboutdialog.h"

#include "widgets/colorswatch.h"
#include "resources/icons.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

AboutDialog::LinkOpener &linkOpener()
{
    static AboutDialog::LinkOpener opener;
    return opener;
}

void openLink(const QUrl &url)
{
    if (linkOpener())
        linkOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

// The README as installed beside the program, else the one of the source tree
// the program was built from.
QString readmePath()
{
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../" TARVIK_DOC_DIR "/README.md");
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(TARVIK_SOURCE_README);
}

// Dialog units of the box's font: a quarter of the average character width
// across, an eighth of the character height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont &font)
    {
        const QFontMetrics metrics(font);
        m_x = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
        m_y = metrics.height();
    }
    int x(int units) const { return qRound(units * m_x / 4); }
    int y(int units) const { return qRound(units * m_y / 8); }
    QRect rect(int x0, int y0, int w, int h) const { return QRect(x(x0), y(y0), x(w), y(h)); }

private:
    double m_x = 0;
    double m_y = 0;
};

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent), m_firstLink(new ColorSwatch(this)), m_secondLink(new ColorSwatch(this))
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Tarvik"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Verdana"), 8));
    const DialogUnits du(font());
    // Labels take at least one line of the font, so that no descender is cut.
    const int line = QFontMetrics(font()).height();
    auto placeLine = [&](QWidget *widget, QRect area) {
        area.setHeight(std::max(area.height(), line));
        widget->setGeometry(area);
    };

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(Icons::application().pixmap(32, 32));
    icon->setGeometry(QRect(du.rect(15, 15, 20, 20).topLeft(), QSize(32, 32)));

    auto *name = new QLabel(QStringLiteral("Tarvik v1.1"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    placeLine(name, du.rect(59, 11, 81, 8));

    auto *rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(du.x(59), du.y(25), du.x(159), 2);

    auto *what = new QLabel(QStringLiteral("The HAM Radio freeware program"), this);
    what->setObjectName(QStringLiteral("aboutDescription"));
    placeLine(what, du.rect(59, 32, 124, 8));

    const QColor linkText(0, 0, 150);
    const QColor face = palette().color(QPalette::Window);
    struct Link {
        ColorSwatch *label;
        QUrl url;
        int y;
    };
    // Each link shows the address it opens. The addresses are longer than the
    // box's link fields, so a link reaches to the end of the rule above it
    // and an address wider than that is cut in the middle; the tooltip holds
    // it whole.
    const Link links[] = {{m_firstLink, firstHomePage(), 44}, {m_secondLink, secondHomePage(), 56}};
    const QFontMetrics metrics(font());
    for (const Link &link : links) {
        const QString address = link.url.toString();
        QRect area = du.rect(58, link.y, 218 - 58, 8);
        const QString text = metrics.elidedText(address, Qt::ElideMiddle, area.width() - 4);
        link.label->setObjectName(link.label == m_firstLink ? QStringLiteral("firstLink") : QStringLiteral("secondLink"));
        link.label->setLabel(text, linkText);
        link.label->setBackColor(face);
        link.label->setToolTip(address);
        // Each link is as wide as its text, so that the centred texts line up on the left.
        area.setWidth(std::min(area.width(), metrics.horizontalAdvance(text) + 4));
        placeLine(link.label, area);
        const QUrl url = link.url;
        connect(link.label, &ColorSwatch::clicked, this, [url] { openLink(url); });
    }

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setGeometry(du.rect(181, 80, 50, 14));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(m_close, m_firstLink);
    setTabOrder(m_firstLink, m_secondLink);
    m_close->setFocus();

    setFixedSize(du.x(238), du.y(101));
}

QUrl AboutDialog::firstHomePage()
{
    return QUrl::fromLocalFile(readmePath());
}

QUrl AboutDialog::secondHomePage()
{
    QUrl url = firstHomePage();
    url.setFragment(QStringLiteral("using-tarvik"));
    return url;
}

void AboutDialog::setLinkOpener(LinkOpener opener)
{
    linkOpener() = std::move(opener);
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the type QMimeDatabase gives each file named on the command line, one
// a line, as the desktop program's file dialogs and a file manager see it.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QMimeDatabase database;
    for (const QString &path : app.arguments().mid(1))
        out << database.mimeTypeForFile(path).name() << '\n';
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/commandline.h"

#include "core/usermessage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace CommandLine {

namespace {

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Checks an ADIF log and uploads its contacts as QSL cards to the Kardo service."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("An ADIF log to open at start."),
                                 QStringLiteral("[file]"));
}

void nameProgram()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle.data(), ApplicationTitle.size()));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
}

} // namespace

void answerHelpAndVersion(int argc, char **argv)
{
    // A plain core application needs no display. Qt's GUI options (-platform
    // NAME) are unknown to it and the errors are ignored here; parse() sees
    // the arguments again once the GUI has taken its own.
    QCoreApplication app(argc, argv);
    nameProgram();
    QCommandLineParser parser;
    describe(parser);
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

QString parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return {};
    for (const QString &other : files.mid(1))
        std::fprintf(stderr, "%s: opens one log at a time; not opened: %s\n", qPrintable(app.applicationName()),
                     qPrintable(other));
    return QFileInfo(files.front()).absoluteFilePath();
}

} // namespace CommandLine

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QCoreApplication;

/**
 * The program's command line: `tarvik [OPTIONS] [FILE]`, where FILE is a log
 * to open in the Import Log pane at start.
 */
namespace CommandLine {

/**
 * Answers --help and --version from the raw arguments, printing to standard
 * output and exiting, before the application object exists: they must work
 * where no display can be opened. Anything else is left for parse().
 */
void answerHelpAndVersion(int argc, char **argv);

/**
 * Parses the application's arguments (Qt's own options already taken out).
 * Returns the absolute path of the log to open, or an empty text. An unknown
 * option prints the error to standard error and exits with status 1. Of
 * several files (a desktop may pass more than one), the first is opened and
 * the others are named on standard error.
 */
QString parse(const QCoreApplication &app);

} // namespace CommandLine

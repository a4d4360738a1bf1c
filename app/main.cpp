// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tarvikapplication.h"

int main(int argc, char **argv)
{
    TarvikApplication app(argc, argv);
    if (!app.initInstance())
        return 1;
    return app.exec();
}

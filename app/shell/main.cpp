/*
 * Returns 1 if startup fails, else the event loop's exit code.
 */
#include "tarvikapp.h"

int main(int argc, char **argv)
{
    CTarvikApp app(argc, argv);
    if (!app.initInstance())
        return 1;
    return app.exec();
}

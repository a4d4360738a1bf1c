// SPDX-License-Identifier: GPL-3.0-or-later
// A libTelvane.so stand-in that lacks ValidateUser: the bridge must treat it as
// not loadable rather than call into it.
#include <telvane/telvane.h>

extern "C" {
int InitInstance(MessageWindow *) { return 1; }
int Break(void) { return -1; }
int SetInternetGate(const char *, const char *) { return 1; }
int VerifyQSO(const char *, const char *, const char *, const char *, const char *) { return 0; }
int GetQSLRoute(const char *) { return 0; }
int ImportLog(const char *, const char *, const char *, const char *, const char *, const char *, const char *,
              const char *, const char *, const char *)
{
    return 0;
}
}

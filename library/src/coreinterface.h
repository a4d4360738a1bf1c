// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * Between the two files of the library: libTelvane.so, the one the program
 * loads and unloads, holds only the eight exports and forwards them to
 * libTelvaneCore.so, which holds all of the code. The core is loaded from the
 * same folder and never unloaded, so a worker thread that outlives an unload
 * (one started by a handler that unloads the library) still has its code.
 */
#ifndef TELVANE_COREINTERFACE_H
#define TELVANE_COREINTERFACE_H

#include <telvane/message_window.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TELVANE_CORE_FILE "libTelvaneCore.so"
/* The core's one export: returns its table of functions. */
#define TELVANE_CORE_ENTRY "TelvaneCoreEntry"

/* Raised whenever the table changes, so a core from another build is refused. */
enum { TELVANE_CORE_INTERFACE_VERSION = 2 };

/* The state behind one load of libTelvane.so. */
typedef struct TelvaneCoreInstance TelvaneCoreInstance;

typedef struct TelvaneCoreInterface {
    uint32_t version;
    /* NULL when the instance cannot be made. */
    TelvaneCoreInstance *(*create)(void);
    /* Stops the exchange and frees the instance (see Library::shutDown). */
    void (*release)(TelvaneCoreInstance *instance);
    int (*initInstance)(TelvaneCoreInstance *instance, MessageWindow *window);
    int (*breakExchange)(TelvaneCoreInstance *instance);
    int (*setInternetGate)(TelvaneCoreInstance *instance, const char *host, const char *port);
    int (*setSecureTransport)(TelvaneCoreInstance *instance, int on);
    int (*verifyQSO)(TelvaneCoreInstance *instance, const char *callFrom, const char *callTo,
                     const char *qsoDate, const char *band, const char *mode);
    int (*getQSLRoute)(TelvaneCoreInstance *instance, const char *call);
    int (*importLog)(TelvaneCoreInstance *instance, const char *user, const char *password,
                     const char *callTo, const char *qsoDate, const char *timeOn, const char *band,
                     const char *mode, const char *rstSent, const char *qslComment,
                     const char *programId);
    int (*validateUser)(TelvaneCoreInstance *instance, const char *user, const char *password);
    /* Worker threads of every instance that have not ended yet. */
    int (*runningWorkers)(void);
} TelvaneCoreInterface;

typedef const TelvaneCoreInterface *(*TelvaneCoreEntryFunction)(void);

#ifdef __cplusplus
}
#endif

#endif

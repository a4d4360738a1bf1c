// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * The message-window layer: how the Telvane library and the programs that load
 * it talk to each other. C-compatible and header-only; both sides include it, so
 * its layout is a binary contract and must not change.
 */
#ifndef TARVIK_PLATFORM_MESSAGE_WINDOW_H
#define TARVIK_PLATFORM_MESSAGE_WINDOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MessageWindow MessageWindow;

/*
 * A "window handle". The struct holds nothing but the send function; a receiver
 * that needs state embeds it as the first member of its own struct.
 */
struct MessageWindow {
    /*
     * Delivers one message and returns when the receiver has handled it. The
     * receiver decides on which thread the handler runs; the caller may be any
     * thread and is blocked until the handler is done.
     */
    intptr_t (*send)(MessageWindow *self, uint32_t message, uintptr_t wParam, intptr_t lParam);
};

/*
 * Returns the id of a registered message. The same name gives the same id in
 * every module: 0xC000 + (FNV-1a 32-bit hash of the name's bytes) % 0x4000.
 */
static inline uint32_t message_register(const char *name)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)name; *p; ++p) {
        hash ^= *p;
        hash *= 16777619u;
    }
    return 0xC000u + hash % 0x4000u;
}

/* The copy-data notification: lParam is the address of a CopyData. */
enum { MESSAGE_COPY_DATA = 0x004A };

typedef struct CopyData {
    uintptr_t kind;
    uint32_t size;
    const void *data;
} CopyData;

#ifdef __cplusplus
}
#endif

#endif

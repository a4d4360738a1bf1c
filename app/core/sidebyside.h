// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

/**
 * Runs work(i, worker) for every i below count on up to 'threads' threads,
 * the calling one among them as worker 0; where no thread can be started, the
 * calling one does it all. The first failure, by index, is thrown once every
 * piece has ended.
 *
 * The threads have small stacks and allocate nothing themselves: a thread
 * whose work allocates nothing takes no heap of its own (glibc gives every
 * thread that allocates or frees one, tens of MiB of address space).
 */
void runSideBySide(std::size_t count, std::size_t threads, const std::function<void(std::size_t i, std::size_t worker)> &work);

/// The processors to use, 1 to 16.
std::size_t usableProcessors();

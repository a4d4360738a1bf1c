// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"

#include <cstddef>

class JsonWriter;

/// The letter of a state in the "states" strings: N, V, I, S, F.
char stateLetter(CellState state);

/// How writeCellArrays() splits its work; the defaults suit any table.
struct CellArrayOptions {
    /// Threads that encode chunks while the calling thread writes them out;
    /// -1 chooses from the machine and the table's size, 0 encodes on the
    /// calling thread alone.
    int workers = -1;
    /// Data rows per chunk; 0 chooses from the column count.
    int rowsPerChunk = 0;
    /// Output bytes a chunk's buffer holds. Rows that might not fit (up to
    /// six bytes for each byte of text) are written by the calling thread a
    /// string at a time instead.
    std::size_t chunkBytes = std::size_t{2} << 20;
};

/**
 * Writes the members "rows" (each data row an array of its texts) and
 * "states" (each data row a string of its state letters, see stateLetter())
 * into the open object, exactly as JsonWriter would write them value by
 * value. Chunks of rows are encoded in parallel into bounded buffers and
 * written in order, so memory stays bounded whatever the table's size.
 */
void writeCellArrays(const LogTable &table, JsonWriter &json, const CellArrayOptions &options = {});

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adifreader.h"

#include "core/adifchunks.h"
#include "core/adifscan.h"
#include "core/regularfile.h"
#include "core/sidebyside.h"
#include "core/textrules.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Turns a log, from a file or from text in memory, into a table with one row per record. Both
// entry points wrap their source as a ReadAt for readLog(), under which the records are counted
// range by range, the columns named from the first records, and chunks then read side by side.
// Counting comes first because it gives each chunk its first row, so that threads write separate
// bounds, and lets a log that is too large be refused before its rows take memory. ReadError
// carries errno from a failed read up to openLog(); size limits become messages in readLog().
struct ReadError {
    int error;
};

/// A record after which the table, header row included, would pass MaxCells.
struct TableTooLarge {
    std::size_t record;
};

// A thread for every MiB of text at most: a small text is not worth one.
std::size_t threadsFor(std::uint64_t size)
{
    // A text of 3.5 MiB gives 3 threads and one under 1 MiB gives 1. The clamp needs
    // usableProcessors() to be at least 1.
    return std::clamp<std::size_t>(static_cast<std::size_t>(size >> 20), 1, usableProcessors());
}

struct ColumnPass {
    adif::ColumnNames names;
    std::vector<std::size_t> valueBytes; // per column, for reserving room
    // Text the scanned records took up; readChunks() divides by it, and reserves nothing when it
    // is 0.
    std::size_t textBytes = 0;
};

// The column names of the first records, in order of first appearance.
ColumnPass scanColumns(adif::RecordStream &stream)
{
    ColumnPass pass;
    std::string_view record;
    // The count is tested before next(), so no record past the limit is taken from the stream
    // here.
    for (int records = 0; records < adif::ColumnPassRecords && stream.next(record); ++records) {
        adif::forEachTag(record, [&](const adif::Tag &tag) {
            // A tag without a data length still makes a column here, although ChunkReader takes no
            // value from such a tag.
            if (tag.name.empty() || adif::isMarkName(tag.name))
                return;
            const std::size_t column = static_cast<std::size_t>(pass.names.add(tag.name));
            if (column >= pass.valueBytes.size())
                pass.valueBytes.resize(column + 1);
            pass.valueBytes[column] += tag.value.size();
        });
    }
    // Read before the extra next() below, so that it covers the same records as the value bytes
    // summed above.
    pass.textBytes = stream.consumed();
    stream.next(record); // a record too large to hold, right after them, is refused as before
    return pass;
}

// A stretch of whole records, read by one ChunkReader.
struct Chunk {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    // What ChunkReader::read() has to return for this chunk; may be 0.
    std::uint64_t records = 0;
    // Data rows start at 1, as row 0 is the header.
    std::size_t firstRow = 0;
};

// The records of the text, as counted before any row takes memory.
struct RecordPlan {
    // In text order and never empty: readers of the plan use front() and back() unchecked.
    std::vector<Chunk> chunks;
    std::uint64_t records = 0;
    // Counted from 1, over the whole text.
    std::optional<std::uint64_t> firstTooLarge; // the first record longer than MaxRecordBytes
};

// Ranges are cut at arbitrary bytes, so their borders mostly fall inside records. A mark belongs
// to the range that holds its '<', which counts each one once; chunk borders are then moved to
// mark ends, where a reader can start.
RecordPlan planRecords(const adif::ReadAt &read, std::uint64_t size, std::size_t ranges, std::size_t blockSize)
{
    std::vector<adif::RangeCount> counts(ranges);
    // The buffers are taken here, so that the threads that count allocate
    // nothing (and take no heap of their own).
    const std::size_t threads = std::min(threadsFor(size), ranges);
    const auto buffers = std::make_unique_for_overwrite<char[]>(threads * blockSize);
    runSideBySide(ranges, threads, [&](std::size_t k, std::size_t worker) {
        // Neighbouring ranges share their border, so no byte is left out: size 10 in 3 ranges
        // gives 0-3, 3-6 and 6-10. Each worker has its own slice of the buffers.
        counts[k] = adif::countRecordMarks(read, size * k / ranges, size * (k + 1) / ranges, size,
                                           buffers.get() + worker * blockSize, blockSize);
    });
    RecordPlan plan;
    const std::uint64_t start = adif::firstRecordStart(read, size, blockSize);
    const auto tooLong = [&](std::uint64_t from, std::uint64_t to) {
        // The distance is tested first because textLength() reads the stretch again. A record
        // wrapped by many line feeds can be wide in the file and still be within the limit.
        return to - from > adif::MaxRecordBytes && adif::textLength(read, from, to, blockSize) > adif::MaxRecordBytes;
    };
    const auto note = [&](std::uint64_t record) {
        // Calls come in text order, so the first one noted is also the lowest.
        if (!plan.firstTooLarge)
            plan.firstTooLarge = record;
    };
    if (tooLong(0, start))
        note(1); // the header counts with the first record
    // The end is provisional: it stays at the end of the text until a later range closes the
    // chunk.
    Chunk chunk{start, size, 0, 1};
    std::uint64_t lastEnd = start;
    for (std::size_t k = 0; k < ranges; ++k) {
        const adif::RangeCount &count = counts[k];
        // Without a mark the range lies inside one record, or past the last one, and simply stays
        // part of the open chunk.
        if (count.records == 0)
            continue;
        // This record may have begun in an earlier range, so no single range's count could measure
        // it.
        if (tooLong(lastEnd, count.firstEnd))
            note(plan.records + 1);
        for (const adif::RangeCount::Gap &gap : count.wideGaps) {
            // Gap numbers count within the range: with 10 records before it, gap record 2 is
            // record 12 of the log.
            if (tooLong(gap.from, gap.to))
                note(plan.records + gap.record);
        }
        if (k > 0) { // a new chunk starts past this range's first record
            // The range's first record may begin before the range, so the open chunk takes it
            // whole. Ranges with 3, 0 and 4 marks thus give chunks of 4 and 3 records.
            chunk.to = count.firstEnd;
            chunk.records += 1;
            plan.chunks.push_back(chunk);
            chunk = {count.firstEnd, size, count.records - 1, 0};
        } else {
            chunk.records += count.records;
        }
        plan.records += count.records;
        lastEnd = count.lastEnd;
    }
    if (tooLong(lastEnd, size))
        note(plan.records + 1); // held whole while looking for its end, text or not
    // Matches ChunkReader::read(), which takes such a rest as a record in the last chunk; the two
    // must agree or the count check in readChunks() fails.
    if (adif::holdsText(read, lastEnd, size, blockSize)) {
        chunk.records += 1;
        plan.records += 1;
    }
    plan.chunks.push_back(chunk);
    std::size_t row = 1;
    for (Chunk &c : plan.chunks) {
        // Chunks of 4 and 3 records start at rows 1 and 5.
        c.firstRow = row;
        row += static_cast<std::size_t>(c.records);
    }
    return plan;
}

// Every chunk's records into the builder's columns, side by side; then each
// column's texts are put together in chunk order.
void readChunks(LogTable::Builder &builder, const adif::ColumnNames &names, const adif::ReadAt &read,
                const RecordPlan &plan, const ColumnPass &pass, std::size_t blockSize)
{
    std::vector<logtable_detail::Column> &columns = builder.columns();
    // Row r ends at bound r + 1, so 5 records, in rows 1 to 5, need bounds 0 to 6. Sizing them now
    // means that no thread moves the vector while others write to it.
    for (logtable_detail::Column &column : columns)
        column.bounds.resize(static_cast<std::size_t>(plan.records) + 2); // the chunks write every row's bound
    std::vector<std::unique_ptr<adif::ChunkReader>> readers(plan.chunks.size());
    // No more threads than pieces that hold records.
    const std::size_t busy = static_cast<std::size_t>(
        std::count_if(plan.chunks.begin(), plan.chunks.end(), [](const Chunk &c) { return c.records > 0; }));
    const std::size_t threads = std::min(threadsFor(plan.chunks.back().to), std::max<std::size_t>(busy, 1));
    runSideBySide(plan.chunks.size(), threads, [&](std::size_t k, std::size_t) {
        const Chunk &chunk = plan.chunks[k];
        auto reader = std::make_unique<adif::ChunkReader>(names, columns, chunk.firstRow, blockSize);
        if (k == 0) { // the first chunk's texts follow the header's, where they stay
            for (std::size_t c = 0; c < columns.size(); ++c)
                reader->arenas()[c] = columns[c].arena;
        }
        if (pass.textBytes > 0) {
            // Extrapolated from the first records, with a little headroom.
            const double scale = 1.05 * static_cast<double>(chunk.to - chunk.from) / static_cast<double>(pass.textBytes);
            for (std::size_t c = 0; c < pass.valueBytes.size() && c < columns.size(); ++c)
                reader->reserve(c, static_cast<std::size_t>(std::min(static_cast<double>(pass.valueBytes[c]) * scale, 4e9)));
        }
        // Another number would leave bounds unwritten or overlap the next chunk's rows. It can
        // differ if the file changed after it was counted.
        if (reader->read(read, chunk.from, chunk.to, k + 1 == plan.chunks.size()) != chunk.records)
            throw std::logic_error("a chunk holds another number of records than was counted");
        // Each thread fills only its own slot, so the vector needs no lock.
        readers[k] = std::move(reader);
    });
    // Work is split by column here: a thread touches one column and that column's arena in each
    // reader.
    runSideBySide(columns.size(), readers.size() > 1 ? threads : 1, [&](std::size_t c, std::size_t) {
        logtable_detail::Column &column = columns[c];
        std::size_t total = 0;
        for (const auto &reader : readers)
            total += reader->arenas()[c].size();
        // Checked before anything is joined, so the 32-bit base and the shifted bounds below
        // cannot overflow.
        if (total > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("column text exceeds 4 GiB");
        // Holds the header's text and the first chunk's, whose bounds are already right and need
        // no shift.
        column.arena = std::move(readers[0]->arenas()[c]);
        column.arena.reserve(total);
        for (std::size_t k = 1; k < readers.size(); ++k) {
            std::string &part = readers[k]->arenas()[c];
            const auto base = static_cast<std::uint32_t>(column.arena.size());
            column.arena.append(part);
            // Swapping with an empty string gives the memory back at once, so the parts do not all
            // stay beside the joined arena.
            std::string().swap(part);
            const Chunk &chunk = plan.chunks[k];
            if (base > 0) {
                // With firstRow 5, 3 records and base 100, bounds 6 to 8 grow by 100. Bound 5,
                // where row 5 starts, belongs to the chunk before.
                auto first = column.bounds.begin() + static_cast<std::ptrdiff_t>(chunk.firstRow + 1);
                std::for_each(first, first + static_cast<std::ptrdiff_t>(chunk.records), [base](std::uint32_t &b) { b += base; });
            }
        }
    });
    builder.setDataRowCount(static_cast<int>(plan.records));
}

UserMessage noEntries()
{
    return {"No valid entries found", std::string(ApplicationTitle), MessageIcon::None};
}

UserMessage fileError(const std::string &path, std::string_view reason)
{
    return {"Cannot read the file " + path + ":\n" + std::string(reason) + ".", std::string(ApplicationTitle),
            MessageIcon::Stop};
}

UserMessage tooLarge(std::string text)
{
    return {std::move(text), std::string(ApplicationTitle), MessageIcon::Stop};
}

// A table of the log's first 'count' records alone.
LogTable::Builder readFirstRecords(const adif::ColumnNames &names, const adif::ReadAt &read, const RecordPlan &plan,
                                   std::size_t count, std::size_t blockSize)
{
    LogTable::Builder first(names.names());
    std::vector<logtable_detail::Column> &columns = first.columns();
    for (logtable_detail::Column &column : columns)
        column.bounds.resize(count + 2);
    adif::ChunkReader reader(names, columns, 1, blockSize);
    for (std::size_t c = 0; c < columns.size(); ++c)
        reader.arenas()[c] = columns[c].arena;
    // One reader goes over all chunks in turn and stops at the limit, so the header's text comes
    // first in its arenas and no bound needs shifting. The caller makes sure that there are more
    // than 'count' records.
    reader.read(read, plan.chunks.front().from, plan.chunks.back().to, true, count);
    for (std::size_t c = 0; c < columns.size(); ++c)
        columns[c].arena = std::move(reader.arenas()[c]);
    first.setDataRowCount(static_cast<int>(count));
    return first;
}

// Counts the records, names the columns from the first ones, then reads the
// records into rows.
OpenLogOutcome buildTable(LogTable &table, const adif::ReadAt &read, std::uint64_t size, const adif::ReadOptions &options,
                          MessageSink &messages)
{
    // With 0 every read would return nothing, which the block loops take for the end of the text.
    const std::size_t blockSize = std::max<std::size_t>(options.blockSize, 1);
    // Pieces of at least 2 MiB, a few for every processor so that they even out.
    const std::size_t ranges = options.chunks > 0
                                   ? std::min<std::size_t>(static_cast<std::size_t>(options.chunks), std::max<std::uint64_t>(size, 1))
                                   : std::clamp<std::size_t>(static_cast<std::size_t>(size >> 21), 1, 3 * usableProcessors());
    const RecordPlan plan = planRecords(read, size, ranges, blockSize);
    // The column pass holds these records, and the one after them, whole, so they are refused
    // before it runs. A later one waits until the number of columns is known, since the cell limit
    // may be reached first.
    if (plan.firstTooLarge && *plan.firstTooLarge <= static_cast<std::uint64_t>(adif::ColumnPassRecords) + 1)
        throw adif::RecordTooLarge{static_cast<std::size_t>(*plan.firstTooLarge)};
    ColumnPass pass;
    {
        // The stream asks for bytes without an offset, so the place is kept here. The inner block
        // ends the stream before the rows are read.
        std::uint64_t offset = 0;
        adif::RecordStream stream(
            [&](char *buffer, std::size_t n) {
                const std::size_t got = read(buffer, n, offset);
                offset += got;
                return got;
            },
            blockSize);
        pass = scanColumns(stream);
    }
    const std::size_t columns = pass.names.names().size();
    LogTable::Builder built(pass.names.names());
    // Without a column there is nothing to divide by and no row to read; the log then counts as
    // having no entries.
    if (columns > 0) {
        // The record with which the table, header row included, would pass MaxCells.
        const std::uint64_t cellLimit = adif::MaxCells / columns;
        // If 100 cells were allowed and there were 10 columns, cellLimit would be 10: the header
        // and 9 records fill the table and record 10 passes the limit, hence >=.
        const bool passesCells = plan.records >= cellLimit;
        // Whichever limit the log meets first is reported; on the same record, its size is.
        if (plan.firstTooLarge && (!passesCells || *plan.firstTooLarge <= cellLimit))
            throw adif::RecordTooLarge{static_cast<std::size_t>(*plan.firstTooLarge)};
        if (passesCells)
            throw TableTooLarge{static_cast<std::size_t>(cellLimit)};
        // Handed over only once both limits are passed, and before the long read starts.
        if (options.firstRecords && plan.records > options.firstRecordCount)
            options.firstRecords(readFirstRecords(pass.names, read, plan, options.firstRecordCount, blockSize));
        readChunks(built, pass.names, read, plan, pass, blockSize);
    }
    // Asked before the builder is moved from.
    const bool anyRow = built.dataRowCount() > 0;
    table.assign(std::move(built));
    if (!anyRow) {
        table.setLogOpen(false);
        messages.show(noEntries());
        return OpenLogOutcome::NoEntries;
    }
    table.setLogOpen(true);
    table.requestAutoSize();
    return OpenLogOutcome::Loaded;
}

// Reads the log; one too large to hold is refused with a message.
OpenLogOutcome readLog(LogTable &table, const adif::ReadAt &read, std::uint64_t size, const adif::ReadOptions &options,
                       MessageSink &messages)
{
    try {
        // A ReadError is not caught here: it goes on to openLog(), which knows the path for the
        // message.
        return buildTable(table, read, size, options, messages);
    } catch (const adif::RecordTooLarge &e) {
        messages.show(tooLarge("Record " + std::to_string(e.record) + " is too large to open: it is longer than "
                               + std::to_string(adif::MaxRecordBytes >> 20) + " MiB."));
    } catch (const TableTooLarge &e) {
        messages.show(tooLarge("Record " + std::to_string(e.record) + " is too many to open: with it the table would "
                               "pass " + std::to_string(adif::MaxCells) + " cells."));
    } catch (const std::bad_alloc &) {
        messages.show(tooLarge("There is not enough memory to open this log."));
    } catch (const std::length_error &) {
        messages.show(tooLarge("One column of this log holds more than 4 GiB of text."));
    }
    // What was built is gone: the table is empty, as after a file error.
    return OpenLogOutcome::FileError;
}

// Reads of at most 1 MiB, fewer for a small text.
std::size_t blockSizeFor(std::uint64_t size)
{
    // 100 bytes give 4096, 300000 bytes give 300000.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 4096, std::uint64_t{1} << 20));
}

} // namespace

OpenLogOutcome openLog(LogTable &table, const std::string &path, MessageSink &messages)
{
    return adif::openLog(table, path, messages, {});
}

OpenLogOutcome adif::openLog(LogTable &table, const std::string &path, MessageSink &messages, ReadOptions options)
{
    // Done before the file is opened, so a failure leaves an empty table and not the previous log.
    table.resetToInitialShape();
    const regularfile::Opened opened = regularfile::openForReading(path);
    if (opened.fd < 0) {
        messages.show(fileError(path, opened.reason));
        return OpenLogOutcome::FileError;
    }
    const int fd = opened.fd;
    struct stat status {};
    // This size bounds all later reads: text added to the file afterwards is not seen. If fstat()
    // fails, the log is read as empty.
    const std::size_t totalBytes = ::fstat(fd, &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    const adif::ReadAt read = [fd](char *buffer, std::size_t size, std::uint64_t offset) -> std::size_t {
        for (;;) {
            // pread() takes its offset as an argument and leaves the file position alone, so
            // several threads can share the descriptor.
            const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
            if (got >= 0)
                return static_cast<std::size_t>(got);
            // A call interrupted by a signal is repeated; any other error ends the reading.
            if (errno != EINTR)
                throw ReadError{errno};
        }
    };
    // Remains the result when a ReadError cuts readLog() short.
    OpenLogOutcome outcome = OpenLogOutcome::FileError;
    try {
        options.blockSize = std::min(options.blockSize, blockSizeFor(totalBytes));
        outcome = readLog(table, read, totalBytes, options, messages);
    } catch (const ReadError &e) {
        messages.show(fileError(path, std::strerror(e.error)));
    }
    ::close(fd);
    return outcome;
}

std::optional<std::string> logFilePath(std::string_view path)
{
    std::string trimmed(textrules::trimmed(path));
    struct stat status {};
    // stat() follows symbolic links, so a link to a regular file is accepted, while a directory or
    // a device is not. The mode is looked at only after stat() succeeded.
    if (trimmed.empty() || ::stat(trimmed.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return trimmed;
}

namespace adif {

OpenLogOutcome readText(LogTable &table, std::string_view text, MessageSink &messages)
{
    ReadOptions options;
    options.blockSize = blockSizeFor(text.size());
    return readText(table, text, messages, options);
}

// Takes the block size as given, with no cap by the text's length, unlike openLog().
OpenLogOutcome readText(LogTable &table, std::string_view text, MessageSink &messages, const ReadOptions &options)
{
    table.resetToInitialShape();
    // Holds only a view, so the caller's text must stay in place until the call returns.
    const ReadAt read = [text](char *buffer, std::size_t size, std::uint64_t offset) -> std::size_t {
        // Also keeps the subtraction below from wrapping round.
        if (offset >= text.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(size, text.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, text.data() + offset, n);
        return n;
    };
    return readLog(table, read, text.size(), options, messages);
}

} // namespace adif

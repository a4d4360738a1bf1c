// SPDX-License-Identifier: GPL-3.0-or-later
#include "tablejson.h"

#include "jsonescape.h"
#include "jsonwriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

char stateLetter(CellState state)
{
    switch (state) {
    case CellState::Normal: return 'N';
    case CellState::Valid: return 'V';
    case CellState::Invalid: return 'I';
    case CellState::Succeeded: return 'S';
    case CellState::Failed: return 'F';
    }
    return '?';
}

namespace {

// About this many cells per chunk: big enough that handing chunks between
// threads costs nothing next to encoding them, small enough to spread well.
constexpr int CellsPerChunk = 16384;
// Below this many cells the threads would cost more than they save.
constexpr long long CellsForThreads = 200000;
constexpr int MaxWorkers = 8;

// The letters of the states by their number.
constexpr char StateLetters[] = {'N', 'V', 'I', 'S', 'F'};
static_assert(sizeof StateLetters == static_cast<std::size_t>(CellState::Failed) + 1);

/// A job's output: its first rows encoded, up to endRow; the writing thread
/// streams the rest itself (rows too big for the buffer).
struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    int endRow = 0;
    // The chunk's cells gathered a column at a time, row by row, before they
    // are encoded a row at a time: reading a column in one loop lets its
    // storage's addresses stay in registers, which stores of output bytes
    // (that may alias anything) would otherwise force to be reloaded.
    std::unique_ptr<std::string_view[]> texts;
    std::unique_ptr<CellState[]> states;
};

/**
 * The rows and states of a table cut into chunks of rows. Job j < chunkCount
 * is the rows of chunk j, the rest are the states of chunk j - chunkCount.
 */
class CellEncoder {
public:
    CellEncoder(const LogTable &table, const CellArrayOptions &options)
        : m_columnCount(table.columnCount()), m_rowCount(table.rowCount()), m_capacity(options.chunkBytes)
    {
        m_columns.reserve(static_cast<std::size_t>(m_columnCount));
        for (int c = 0; c < m_columnCount; ++c)
            m_columns.push_back(table.column(c));
        m_rowsPerChunk = options.rowsPerChunk > 0 ? options.rowsPerChunk : std::max(1, CellsPerChunk / std::max(1, m_columnCount));
        const int dataRows = std::max(0, m_rowCount - 1);
        m_chunkCount = (dataRows + m_rowsPerChunk - 1) / m_rowsPerChunk;
    }

    /// A chunk with every buffer a job needs.
    Chunk makeChunk() const
    {
        const std::size_t cells = static_cast<std::size_t>(m_rowsPerChunk) * m_columns.size();
        Chunk chunk;
        chunk.data.reset(new char[m_capacity]);
        chunk.texts.reset(new std::string_view[cells]);
        chunk.states.reset(new CellState[cells]);
        return chunk;
    }

    int chunkCount() const { return m_chunkCount; }
    int jobCount() const { return 2 * m_chunkCount; }
    std::size_t capacity() const { return m_capacity; }

    int firstRow(int job) const { return 1 + (job % std::max(1, m_chunkCount)) * m_rowsPerChunk; }
    int endRow(int job) const { return std::min(m_rowCount, firstRow(job) + m_rowsPerChunk); }
    bool isStates(int job) const { return job >= m_chunkCount; }

    /// Encodes the job's rows into the chunk while they surely fit.
    void encode(int job, Chunk &chunk) const
    {
        const int first = firstRow(job);
        const int end = endRow(job);
        const std::size_t rows = static_cast<std::size_t>(end - first);
        const std::size_t columns = m_columns.size();
        char *const start = chunk.data.get();
        char *out = start;
        int r = first;
        if (isStates(job)) {
            CellState *const states = chunk.states.get();
            for (std::size_t c = 0; c < columns; ++c) {
                const LogTable::ColumnView column = m_columns[c];
                for (std::size_t i = 0; i < rows; ++i)
                    states[i * columns + c] = column.state(first + static_cast<int>(i));
            }
            const CellState *cell = states;
            for (; r < end; ++r) {
                // ", " and the quotes around a letter per column.
                if (static_cast<std::size_t>(out - start) + 4 + columns > m_capacity)
                    break;
                if (r != first) {
                    *out++ = ',';
                    *out++ = ' ';
                }
                *out++ = '"';
                for (std::size_t c = 0; c < columns; ++c)
                    *out++ = StateLetters[static_cast<std::size_t>(*cell++)];
                *out++ = '"';
            }
        } else {
            std::string_view *const texts = chunk.texts.get();
            for (std::size_t c = 0; c < columns; ++c) {
                const LogTable::ColumnView column = m_columns[c];
                for (std::size_t i = 0; i < rows; ++i)
                    texts[i * columns + c] = column.text(first + static_cast<int>(i));
            }
            const std::string_view *row = texts;
            for (; r < end; ++r, row += columns) {
                std::size_t bytes = 0;
                for (std::size_t c = 0; c < columns; ++c)
                    bytes += row[c].size();
                // ", [" and "]", and per cell its quotes and ", ".
                if (static_cast<std::size_t>(out - start) + 4 + 4 * columns + jsonescape::room(bytes) > m_capacity)
                    break;
                if (r != first) {
                    *out++ = ',';
                    *out++ = ' ';
                }
                *out++ = '[';
                if (columns != 0) {
                    // Each text then the quote that ends it, ", " and the
                    // quote of the next; the last one's tail gives way to ']'.
                    *out++ = '"';
                    for (std::size_t c = 0; c < columns; ++c) {
                        out = jsonescape::escape(out, row[c]);
                        std::memcpy(out, "\", \"", 4);
                        out += 4;
                    }
                    out -= 3;
                }
                *out++ = ']';
            }
        }
        chunk.size = static_cast<std::size_t>(out - start);
        chunk.endRow = r;
    }

    /// Writes the job's rows from `from` on value by value through the
    /// writer, which streams a huge text in slices.
    void stream(int job, int from, JsonWriter &json) const
    {
        const int end = endRow(job);
        std::string letters;
        for (int r = from; r < end && !json.failed(); ++r) {
            if (isStates(job)) {
                letters.clear();
                for (const LogTable::ColumnView &column : m_columns)
                    letters += stateLetter(column.state(r));
                json.string(letters);
            } else {
                json.beginArray();
                for (const LogTable::ColumnView &column : m_columns)
                    json.string(column.text(r));
                json.endArray();
            }
        }
    }

private:
    std::vector<LogTable::ColumnView> m_columns;
    int m_columnCount;
    int m_rowCount;
    int m_rowsPerChunk = 1;
    int m_chunkCount = 0;
    std::size_t m_capacity;
};

/**
 * Workers take jobs in order and encode each into the ring slot of its
 * number; the writing thread writes slot after slot in job order and frees
 * each for the job a ring's length later. Each slot carries two numbers, the
 * job it may take next and the job it holds encoded, and a thread waits on
 * the one it needs, so a hand-over wakes only the thread it concerns.
 * Workers allocate nothing: every buffer is made before they start.
 */
class ParallelWriter {
public:
    ParallelWriter(const CellEncoder &encoder, int workers) : m_encoder(encoder)
    {
        const std::size_t ring = static_cast<std::size_t>(std::max(1, 2 * workers));
        m_slots = std::make_unique<Slot[]>(ring);
        m_ring = static_cast<int>(ring);
        for (int s = 0; s < m_ring; ++s) {
            m_slots[static_cast<std::size_t>(s)].chunk = encoder.makeChunk();
            m_slots[static_cast<std::size_t>(s)].freeFor.store(s, std::memory_order_relaxed);
        }
        for (int w = 0; w < workers; ++w) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (...) {
                break; // fewer threads, or none: the writing thread then encodes what is left itself
            }
        }
    }

    ~ParallelWriter()
    {
        m_stop.store(true);
        for (int s = 0; s < m_ring; ++s) {
            Slot &slot = m_slots[static_cast<std::size_t>(s)];
            slot.freeFor.store(Stopped);
            slot.freeFor.notify_all();
        }
        for (std::thread &thread : m_threads)
            thread.join();
    }

    ParallelWriter(const ParallelWriter &) = delete;
    ParallelWriter &operator=(const ParallelWriter &) = delete;

    /**
     * The job's chunk, once encoded. Every job before it has been written and
     * released. While it is not ready this thread encodes jobs no worker has
     * taken yet whose slots are free, so that it never idles while there is
     * work (and does it all when no thread could be started).
     */
    const Chunk &take(int job)
    {
        Slot &slot = slotOf(job);
        const int jobs = m_encoder.jobCount();
        for (;;) {
            const int held = slot.ready.load(std::memory_order_acquire);
            if (held == job)
                return slot.chunk;
            // Jobs below job + ring have their slots free: the jobs a ring
            // before them are all written.
            int next = m_next.load(std::memory_order_relaxed);
            if (next < jobs && next < job + m_ring
                && m_next.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
                Slot &other = slotOf(next);
                m_encoder.encode(next, other.chunk);
                other.ready.store(next, std::memory_order_release);
                continue;
            }
            if (next >= jobs || next >= job + m_ring)
                slot.ready.wait(held, std::memory_order_acquire);
        }
    }

    /// The job's chunk is written: its slot may take the job a ring later.
    void release(int job)
    {
        Slot &slot = slotOf(job);
        slot.freeFor.store(job + m_ring, std::memory_order_release);
        slot.freeFor.notify_all();
    }

private:
    static constexpr int Stopped = -2;

    struct alignas(64) Slot {
        Chunk chunk;
        std::atomic<int> freeFor{0};
        std::atomic<int> ready{-1};
    };

    Slot &slotOf(int job) { return m_slots[static_cast<std::size_t>(job % m_ring)]; }

    void work()
    {
        const int jobs = m_encoder.jobCount();
        for (;;) {
            const int job = m_next.fetch_add(1, std::memory_order_relaxed);
            if (job >= jobs || m_stop.load())
                return;
            Slot &slot = slotOf(job);
            for (int free = slot.freeFor.load(std::memory_order_acquire); free != job;
                 free = slot.freeFor.load(std::memory_order_acquire)) {
                if (m_stop.load())
                    return;
                slot.freeFor.wait(free, std::memory_order_acquire);
            }
            m_encoder.encode(job, slot.chunk);
            slot.ready.store(job, std::memory_order_release);
            slot.ready.notify_one();
        }
    }

    const CellEncoder &m_encoder;
    std::unique_ptr<Slot[]> m_slots;
    int m_ring = 1;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
};

int chooseWorkers(const LogTable &table, const CellEncoder &encoder, int asked)
{
    if (asked >= 0)
        return std::min(asked, encoder.jobCount());
    const long long cells = static_cast<long long>(table.rowCount()) * table.columnCount();
    if (cells < CellsForThreads)
        return 0;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, MaxWorkers);
}

} // namespace

void writeCellArrays(const LogTable &table, JsonWriter &json, const CellArrayOptions &options)
{
    const CellEncoder encoder(table, options);
    ParallelWriter writer(encoder, chooseWorkers(table, encoder, options.workers));
    json.key("rows");
    json.beginArray();
    for (int job = 0; job < encoder.jobCount() && !json.failed(); ++job) {
        if (job == encoder.chunkCount()) {
            json.endArray();
            json.key("states");
            json.beginArray();
        }
        const Chunk &chunk = writer.take(job);
        json.elements(std::string_view(chunk.data.get(), chunk.size));
        encoder.stream(job, chunk.endRow, json);
        writer.release(job);
    }
    if (encoder.jobCount() == 0) {
        json.endArray();
        json.key("states");
        json.beginArray();
    }
    json.endArray();
}

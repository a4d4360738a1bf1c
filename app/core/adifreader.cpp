// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adifreader.h"

#include "core/adifscan.h"
#include "core/regularfile.h"
#include "core/textrules.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct ReadError {
    int error;
};

// The upper-cased field names, in order of first appearance.
class ColumnNames {
public:
    int find(std::string_view name)
    {
        m_scratch.assign(name);
        for (char &c : m_scratch)
            c = textrules::toUpperAscii(c);
        const auto it = m_index.find(m_scratch);
        return it == m_index.end() ? -1 : it->second;
    }

    int add(std::string_view name)
    {
        const int existing = find(name);
        if (existing >= 0)
            return existing;
        const int column = static_cast<int>(m_names.size());
        m_names.push_back(m_scratch);
        m_index.emplace(m_scratch, column);
        return column;
    }

    const std::vector<std::string> &names() const { return m_names; }

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string, int> m_index;
    std::string m_scratch;
};

// Records of one log tend to list their fields in the same order, so the
// column of a tag is guessed from the one that followed the previous tag's
// column last time; the name table is asked only when the guess fails.
class ColumnGuess {
public:
    explicit ColumnGuess(ColumnNames &names) : m_names(names), m_next(names.names().size() + 1, -1) {}

    void startRecord() { m_previous = -1; }

    int columnOf(std::string_view name)
    {
        int &guess = m_next[static_cast<std::size_t>(m_previous + 1)];
        if (guess < 0 || !textrules::equalsIgnoringCase(name, m_names.names()[static_cast<std::size_t>(guess)])) {
            const int found = m_names.find(name);
            if (found < 0)
                return -1; // not a column: the next tag is still guessed from the last column
            guess = found;
        }
        m_previous = guess;
        return guess;
    }

private:
    ColumnNames &m_names;
    std::vector<int> m_next; // [previous column + 1] -> the column that followed it
    int m_previous = -1;
};

/// A record after which the table, header row included, would pass MaxCells.
struct TableTooLarge {
    std::size_t record;
};

/// True when a table of `columns` columns would pass MaxCells with its `records` data rows.
bool passesCellLimit(std::size_t records, std::size_t columns)
{
    return columns > 0 && records + 1 > adif::MaxCells / columns;
}

struct ColumnPass {
    ColumnNames names;
    std::vector<std::size_t> valueBytes; // per column, for reserving room
    std::size_t records = 0;
    std::size_t textBytes = 0;
    bool wholeText = false;
};

ColumnPass scanColumns(adif::RecordStream &stream, std::size_t totalBytes)
{
    ColumnPass pass;
    std::string_view record;
    while (pass.records < adif::ColumnPassRecords && stream.next(record)) {
        ++pass.records;
        adif::forEachTag(record, [&](const adif::Tag &tag) {
            if (tag.name.empty() || adif::isMarkName(tag.name))
                return;
            const std::size_t column = static_cast<std::size_t>(pass.names.add(tag.name));
            if (column >= pass.valueBytes.size())
                pass.valueBytes.resize(column + 1);
            pass.valueBytes[column] += tag.value.size();
        });
    }
    pass.textBytes = stream.consumed();
    pass.wholeText = !stream.next(record);
    // Every record but the last ends in "<EOR>": only a text that may hold
    // too many of them is counted through, before any row takes memory.
    const std::size_t columns = pass.names.names().size();
    if (!pass.wholeText && passesCellLimit(totalBytes / 5 + 1, columns)) {
        std::size_t records = pass.records + 1;
        do {
            if (passesCellLimit(records, columns))
                throw TableTooLarge{records};
            ++records;
        } while (stream.next(record));
    }
    return pass;
}

void reserveRoom(LogTable::Builder &builder, const ColumnPass &pass, std::size_t totalBytes)
{
    if (pass.records == 0 || pass.textBytes == 0)
        return;
    // Extrapolated from the first records, with a little headroom.
    const double scale = pass.wholeText ? 1.0 : 1.05 * static_cast<double>(totalBytes) / static_cast<double>(pass.textBytes);
    const auto rows = static_cast<std::size_t>(static_cast<double>(pass.records) * scale) + 1;
    builder.reserve(rows);
    for (std::size_t c = 0; c < pass.valueBytes.size(); ++c)
        builder.reserveText(static_cast<int>(c), static_cast<std::size_t>(static_cast<double>(pass.valueBytes[c]) * scale));
}

LogTable::Builder readValues(adif::RecordStream &stream, ColumnNames &names, const ColumnPass &pass, std::size_t totalBytes)
{
    LogTable::Builder builder(names.names());
    reserveRoom(builder, pass, totalBytes);
    ColumnGuess guess(names);
    // filled[c] == row: column c already has its value in this record.
    std::vector<int> filled(names.names().size(), 0);
    std::string_view record;
    int row = 0;
    while (stream.next(record)) {
        // Also for a file that grew since the first pass.
        if (passesCellLimit(static_cast<std::size_t>(row) + 1, names.names().size()))
            throw TableTooLarge{static_cast<std::size_t>(row) + 1};
        builder.addRow();
        ++row;
        guess.startRecord();
        adif::forEachTag(record, [&](const adif::Tag &tag) {
            if (!tag.hasLength)
                return;
            const int column = guess.columnOf(tag.name);
            if (column < 0 || filled[static_cast<std::size_t>(column)] == row)
                return;
            filled[static_cast<std::size_t>(column)] = row;
            builder.setCell(column, tag.value);
        });
    }
    return builder;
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

// Runs both passes over the text that makeStream() yields from its start.
template <typename MakeStream>
OpenLogOutcome buildTable(LogTable &table, MakeStream &makeStream, std::size_t totalBytes, MessageSink &messages)
{
    std::optional<LogTable::Builder> built;
    {
        adif::RecordStream first = makeStream();
        ColumnPass pass = scanColumns(first, totalBytes);
        if (!pass.names.names().empty()) {
            adif::RecordStream second = makeStream();
            built.emplace(readValues(second, pass.names, pass, totalBytes));
        } else {
            built.emplace(pass.names.names());
        }
    }
    const bool anyRow = built->dataRowCount() > 0;
    table.assign(std::move(*built));
    if (!anyRow) {
        table.setLogOpen(false);
        messages.show(noEntries());
        return OpenLogOutcome::NoEntries;
    }
    table.setLogOpen(true);
    table.requestAutoSize();
    return OpenLogOutcome::Loaded;
}

// The two passes; a log too large to hold is refused with a message.
template <typename MakeStream>
OpenLogOutcome readLog(LogTable &table, MakeStream &&makeStream, std::size_t totalBytes, MessageSink &messages)
{
    try {
        return buildTable(table, makeStream, totalBytes, messages);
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

} // namespace

OpenLogOutcome openLog(LogTable &table, const std::string &path, MessageSink &messages)
{
    table.resetToInitialShape();
    const regularfile::Opened opened = regularfile::openForReading(path);
    if (opened.fd < 0) {
        messages.show(fileError(path, opened.reason));
        return OpenLogOutcome::FileError;
    }
    const int fd = opened.fd;
    struct stat status {};
    const std::size_t totalBytes = ::fstat(fd, &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto makeStream = [fd] {
        if (::lseek(fd, 0, SEEK_SET) < 0)
            throw ReadError{errno};
        return adif::RecordStream([fd](char *buffer, std::size_t size) -> std::size_t {
            for (;;) {
                const ssize_t got = ::read(fd, buffer, size);
                if (got >= 0)
                    return static_cast<std::size_t>(got);
                if (errno != EINTR)
                    throw ReadError{errno};
            }
        });
    };
    OpenLogOutcome outcome = OpenLogOutcome::FileError;
    try {
        outcome = readLog(table, makeStream, totalBytes, messages);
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
    if (trimmed.empty() || ::stat(trimmed.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return trimmed;
}

namespace adif {

OpenLogOutcome readText(LogTable &table, std::string_view text, MessageSink &messages)
{
    table.resetToInitialShape();
    const auto makeStream = [text] {
        return RecordStream([text, at = std::size_t{0}](char *buffer, std::size_t size) mutable {
            const std::size_t n = std::min(size, text.size() - at);
            if (n > 0)
                std::memcpy(buffer, text.data() + at, n);
            at += n;
            return n;
        });
    };
    return readLog(table, makeStream, text.size(), messages);
}

} // namespace adif

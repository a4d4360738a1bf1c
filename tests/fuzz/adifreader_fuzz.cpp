// SPDX-License-Identifier: GPL-3.0-or-later
// The ADIF reader on arbitrary bytes. Besides the sanitizers it checks that
// the record stream cuts the same records whatever sizes the reads come in,
// that every record makes one row, that the table holds only what the file
// held, and that it is the table the plain rules give, however the text is
// read.
#include "adifreference.h"
#include "core/adifreader.h"
#include "core/adifscan.h"
#include "fuzzcheck.h"
#include "core/logtable.h"
#include "core/textrules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Inputs whose table could pass this many cells are left out: a table of
// records x tags grows with the square of the input, which is no fault.
constexpr std::size_t CellBound = std::size_t{1} << 21;

class NoMessages : public MessageSink {
public:
    void show(const UserMessage &) override { ++count; }
    int count = 0;
};

std::uint32_t hashOf(std::string_view input)
{
    std::uint32_t state = 2166136261u;
    for (unsigned char c : input)
        state = (state ^ c) * 16777619u;
    return state;
}

// Reads of 1 to 16 bytes, in an order fixed by the input.
std::vector<std::string> recordsReadInSmallPieces(std::string_view input)
{
    std::uint32_t state = hashOf(input);
    std::size_t at = 0;
    adif::RecordStream stream([&](char *buffer, std::size_t size) -> std::size_t {
        state = state * 1103515245u + 12345u;
        const std::size_t n = std::min({size, input.size() - at, std::size_t{1} + (state >> 16) % 16});
        std::memcpy(buffer, input.data() + at, n);
        at += n;
        return n;
    }, 16);
    std::vector<std::string> records;
    std::string_view record;
    while (stream.next(record))
        records.emplace_back(record);
    FUZZ_CHECK(stream.atEnd());
    return records;
}

bool hasLowerCase(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string text = adifreference::withoutLineFeeds(input);
    const std::vector<std::string> records = adifreference::plainRecords(text);
    const std::size_t tags = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
    if (records.size() * (tags + 1) > CellBound)
        return -1;

    FUZZ_CHECK(recordsReadInSmallPieces(input) == records);

    LogTable table;
    NoMessages messages;
    const OpenLogOutcome outcome = adif::readText(table, input, messages);

    const int columns = table.columnCount();
    const int dataRows = table.rowCount() - 1;
    FUZZ_CHECK(outcome == OpenLogOutcome::Loaded || outcome == OpenLogOutcome::NoEntries);
    FUZZ_CHECK((outcome == OpenLogOutcome::Loaded) == (dataRows > 0));
    FUZZ_CHECK(table.isLogOpen() == (dataRows > 0));
    FUZZ_CHECK(messages.count == (outcome == OpenLogOutcome::NoEntries ? 1 : 0));
    FUZZ_CHECK(dataRows == (columns == 0 ? 0 : static_cast<int>(records.size())));
    // The same table as the plain rules give, and whatever the reads and the
    // pieces read side by side, chosen by the input.
    const adifreference::PlainTable plain = adifreference::tableOf(table);
    FUZZ_CHECK(plain == adifreference::plainTable(input));
    const std::uint32_t choice = hashOf(input);
    LogTable pieces;
    adif::ReadOptions options;
    options.blockSize = 1 + choice % 29;
    options.chunks = 1 + static_cast<int>(choice >> 8) % 6;
    adif::readText(pieces, input, messages, options);
    FUZZ_CHECK(adifreference::tableOf(pieces) == plain);

    std::set<std::string_view> names;
    for (int c = 0; c < columns; ++c) {
        const std::string_view name = table.text(0, c);
        FUZZ_CHECK(!name.empty() && !adif::isMarkName(name) && !hasLowerCase(name));
        FUZZ_CHECK(names.insert(name).second);
    }
    for (int r = 1; r <= dataRows; ++r) {
        for (int c = 0; c < columns; ++c) {
            FUZZ_CHECK(table.state(r, c) == CellState::Normal);
            const std::string_view cell = table.text(r, c);
            // A value is bytes of its own record, never more than the record holds.
            FUZZ_CHECK(cell.size() <= records[static_cast<std::size_t>(r - 1)].size());
            FUZZ_CHECK(cell.empty() || records[static_cast<std::size_t>(r - 1)].find(cell) != std::string::npos);
        }
    }
    return 0;
}

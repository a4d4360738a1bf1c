// SPDX-License-Identifier: GPL-3.0-or-later
// The fast JSON paths against plain ones: the escaper against a byte-by-byte
// switch, the chunked and threaded cell arrays against JsonWriter value by
// value.
#include "jsonescape.h"
#include "jsonwriter.h"
#include "tablejson.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The escaping as a plain switch over each byte.
std::string plainEscape(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c >= 0x80) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

constexpr char Guard = '\x5A';

// Escapes into a buffer of exactly the room promised, with guard bytes after
// it; the text read back from that buffer, failing when a guard was touched.
std::string fastEscape(std::string_view bytes)
{
    const std::size_t room = jsonescape::room(bytes.size());
    std::vector<char> buffer(room + 64, Guard);
    const char *end = jsonescape::escape(buffer.data(), bytes);
    for (std::size_t i = room; i < buffer.size(); ++i) {
        if (buffer[i] != Guard) {
            ADD_FAILURE() << "wrote past the room it asked for, at " << i - room;
            break;
        }
    }
    return std::string(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

// Texts whose bytes fall on every boundary of the escaper's paths: each kind
// of byte before, at and after the 4-, 8- and 16-byte word edges.
std::vector<std::string> trickyTexts()
{
    std::vector<std::string> texts = {
        "",
        "\xC3",                                 // a lead byte alone
        "\xE2\x82",                             // a sequence cut short
        "\xC0\xAF",                             // an overlong '/'
        "\xED\xA0\x80",                         // a surrogate
        "\xEF\xBF\xBE\xEF\xBF\xBF",             // the non-characters U+FFFE and U+FFFF
        "\xF4\x90\x80\x80",                     // past U+10FFFF
        "F5\xC3\x89T caf\xC3\xA9 \xE2\x82\xAC", // valid UTF-8: still one \u00XX per byte
        std::string("\0\0\0\0\0\0\0\0\0", 9),
        "\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F",     // DEL stays as it is
        "\"\"\"\"\\\\\\\\\"\\\"\\\"\\\"\\\"\\",
        "XDXDXDXD XLXL \x5B\x5D\x21\x23",       // neighbours of '"' and '\\' (bits that OR into them)
        std::string(100, ' ') + "\x1F" + std::string(100, '~'),
    };
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    texts.push_back(all);
    // Every boundary byte at every position of plain runs of 1 to 40 bytes.
    const unsigned char edges[] = {0x00, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1F, 0x20, 0x21, 0x22, 0x23,
                                   0x5B, 0x5C, 0x5D, 0x7E, 0x7F, 0x80, 0x81, 0xBF, 0xC0, 0xFE, 0xFF};
    for (const unsigned char edge : edges) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                text[at] = static_cast<char>(edge);
                texts.push_back(text);
            }
        }
    }
    return texts;
}

} // namespace

TEST(JsonEscape, writesWhatAPlainByteByByteEscaperWritesWithinItsRoom)
{
    for (const std::string &text : trickyTexts())
        ASSERT_EQ(fastEscape(text), plainEscape(text)) << testing::PrintToString(text);

    // Random texts, mostly plain with a few of every other kind, of lengths
    // around the word sizes.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> length(0, 70);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> plainByte(0x20, 0x7F);
    for (int n = 0; n < 20000; ++n) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char &c : text)
            c = static_cast<char>(kind(random) == 0 ? anyByte(random) : plainByte(random));
        ASSERT_EQ(fastEscape(text), plainEscape(text)) << testing::PrintToString(text);
    }
}

namespace {

// What a stream wrote, as a string.
class MemoryStream {
public:
    MemoryStream() : m_file(open_memstream(&m_data, &m_size)) {}
    ~MemoryStream()
    {
        if (m_file)
            std::fclose(m_file);
        std::free(m_data);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;
    std::FILE *file() const { return m_file; }
    std::string text()
    {
        std::fflush(m_file);
        return std::string(m_data, m_size);
    }

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::FILE *m_file;
};

// The two members written value by value, the plain way.
std::string valueByValue(const LogTable &table)
{
    MemoryStream stream;
    {
        JsonWriter json(stream.file());
        json.beginObject();
        json.key("rows");
        json.beginArray();
        for (int r = 1; r < table.rowCount(); ++r) {
            json.beginArray();
            for (int c = 0; c < table.columnCount(); ++c)
                json.string(table.text(r, c));
            json.endArray();
        }
        json.endArray();
        json.key("states");
        json.beginArray();
        for (int r = 1; r < table.rowCount(); ++r) {
            std::string letters;
            for (int c = 0; c < table.columnCount(); ++c)
                letters += stateLetter(table.state(r, c));
            json.string(letters);
        }
        json.endArray();
        json.endObject();
        EXPECT_TRUE(json.finish());
    }
    return stream.text();
}

std::string cellArrays(const LogTable &table, const CellArrayOptions &options)
{
    MemoryStream stream;
    {
        JsonWriter json(stream.file());
        json.beginObject();
        writeCellArrays(table, json, options);
        json.endObject();
        EXPECT_TRUE(json.finish());
    }
    return stream.text();
}

// A table whose texts run from empty to longer than a small chunk, with
// bytes of every kind, and every state.
void fill(LogTable &table, int rows, int columns)
{
    table.setColumnCount(columns);
    table.setRowCount(rows + 1);
    std::mt19937 random(static_cast<unsigned>(rows * 31 + columns));
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> state(0, 4);
    for (int c = 0; c < columns; ++c)
        table.setText(0, c, "F" + std::to_string(c));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            std::string text(static_cast<std::size_t>(r % 97 == 0 ? 3000 : length(random)), 'x');
            for (char &ch : text)
                ch = static_cast<char>(anyByte(random) < 200 ? 'a' + r % 26 : anyByte(random));
            table.setText(r, c, text);
            table.setState(r, c, static_cast<CellState>(state(random)));
        }
    }
}

struct Split {
    const char *name;
    int workers;
    int rowsPerChunk;
    std::size_t chunkBytes;
};

void PrintTo(const Split &split, std::ostream *out)
{
    *out << split.name;
}

class CellArrays : public testing::TestWithParam<Split> {};

} // namespace

TEST_P(CellArrays, writeWhatJsonWriterWritesValueByValue)
{
    CellArrayOptions options;
    options.workers = GetParam().workers;
    options.rowsPerChunk = GetParam().rowsPerChunk;
    options.chunkBytes = GetParam().chunkBytes;
    // rows x columns: none, one, a few, many; and rows of no column.
    const std::pair<int, int> shapes[] = {{0, 3}, {1, 1}, {5, 4}, {300, 7}, {1000, 2}, {4, 0}};
    for (const auto &[rows, columns] : shapes) {
        LogTable table;
        fill(table, rows, columns);
        EXPECT_EQ(cellArrays(table, options), valueByValue(table)) << rows << " rows, " << columns << " columns";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splits, CellArrays,
    testing::Values(Split{"byDefault", -1, 0, std::size_t{2} << 20}, Split{"onOneThread", 0, 0, std::size_t{2} << 20},
                    Split{"aRowPerChunk", 0, 1, std::size_t{2} << 20},
                    Split{"threeThreadsOddChunks", 3, 7, std::size_t{2} << 20},
                    // Chunks smaller than many rows: some rows are written
                    // from the buffer, the rest value by value.
                    Split{"smallBuffersOnThreads", 4, 16, 600},
                    Split{"noRowFitsItsBuffer", 2, 5, 1}),
    [](const testing::TestParamInfo<Split> &info) { return std::string(info.param.name); });

// A stream that refuses every write: the work stops and every thread ends,
// and the failure is reported.
TEST(CellArraysOnAFullDisk, stopAndReportTheFailure)
{
    LogTable table;
    fill(table, 20000, 3);
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    {
        JsonWriter json(full);
        json.beginObject();
        CellArrayOptions options;
        options.workers = 4;
        options.rowsPerChunk = 64;
        writeCellArrays(table, json, options);
        EXPECT_TRUE(json.failed());
        json.endObject();
        EXPECT_FALSE(json.finish());
    }
    std::fclose(full);
}

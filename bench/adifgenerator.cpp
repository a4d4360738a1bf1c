// SPDX-License-Identifier: GPL-3.0-or-later
#include "adifgenerator.h"

#include <array>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>

namespace {

// xorshift64*: fast, deterministic, good enough for test data.
class Random {
public:
    // A zero state would stay zero through every shift and XOR, so seed 0 is replaced by a fixed
    // nonzero constant.
    explicit Random(std::uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        // The multiplication scrambles only the returned number; m_state keeps the plain shifted
        // value for the next call.
        return m_state * 2685821657736338717ull;
    }
    // Gives 0 to n - 1; n must not be zero, because it is the divisor.
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    template <typename T, std::size_t N> const T &pick(const std::array<T, N> &items) { return items[below(N)]; }

private:
    std::uint64_t m_state;
};

struct Band {
    std::string_view name;
    double low;
    double high;
};

constexpr std::array<Band, 9> Bands{{
    {"160M", 1.810, 1.990}, {"80M", 3.500, 3.800}, {"40M", 7.000, 7.200}, {"30M", 10.100, 10.150},
    {"20M", 14.000, 14.350}, {"17M", 18.068, 18.168}, {"15M", 21.000, 21.450}, {"10M", 28.000, 29.700},
    {"2M", 144.000, 146.000},
}};
// CW and SSB are listed twice, so each is drawn two times in ten on average, the other modes once.
constexpr std::array<std::string_view, 10> Modes{"SSB", "CW", "FT8", "USB", "LSB", "RTTY", "PSK31", "FM", "CW", "SSB"};
constexpr std::array<std::string_view, 16> Prefixes{"DL", "G", "F", "I", "EA", "OK", "SP", "HA", "K", "W", "N",
                                                    "VE", "JA", "VK", "PA", "ON"};
constexpr std::array<std::string_view, 12> Names{"Hans", "Peter", "John", "Maria", "Jean", "Luis", "Olga",
                                                 "Piotr", "Kenji", "Anna", "Bob", "Karel"};
constexpr std::array<std::string_view, 8> Comments{"TNX QSO 73", "Nice signal", "CQ WW contest",
                                                   "Portable, low power", "First QSO on this band",
                                                   "QSL via bureau", "Thanks for the report, 73 de op",
                                                   "Field day"};

// How a record's fields are written.
struct Style {
    bool fieldPerLine = false;
};
void field(std::string &out, const Style &style, std::string_view name, std::string_view value)
{
    out += '<';
    if (style.fieldPerLine) {
        for (char c : name)
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else {
        out += name;
    }
    out += ':';
    out += std::to_string(value.size());
    if (style.fieldPerLine && (name == "QSO_DATE" || name == "TIME_ON" || name == "TIME_OFF"))
        out += name == "QSO_DATE" ? ":d" : ":t";
    out += '>';
    out += value;
    out += style.fieldPerLine ? '\n' : ' ';
}

// Pads with zeros on the left: 7 at width 2 gives 07. A value already wider than the width is kept
// whole, not cut.
std::string digits(unsigned value, int width)
{
    std::string s = std::to_string(value);
    return std::string(static_cast<std::size_t>(width > static_cast<int>(s.size()) ? width - static_cast<int>(s.size()) : 0), '0') + s;
}

std::string callSign(Random &random)
{
    std::string call(random.pick(Prefixes));
    call += static_cast<char>('0' + random.below(10));
    const unsigned suffix = 1 + random.below(3);
    for (unsigned i = 0; i < suffix; ++i)
        call += static_cast<char>('A' + random.below(26));
    return call;
}

std::string grid(Random &random)
{
    std::string g;
    g += static_cast<char>('A' + random.below(18));
    g += static_cast<char>('A' + random.below(18));
    g += static_cast<char>('0' + random.below(10));
    g += static_cast<char>('0' + random.below(10));
    g += static_cast<char>('a' + random.below(24));
    g += static_cast<char>('a' + random.below(24));
    return g;
}

void record(std::string &out, const Style &style, Random &random, std::uint64_t index)
{
    const Band &band = random.pick(Bands);
    const std::string_view mode = random.pick(Modes);
    const bool voice = mode == "SSB" || mode == "USB" || mode == "LSB" || mode == "FM";
    char freq[32];
    std::snprintf(freq, sizeof freq, "%.4f", band.low + (band.high - band.low) * random.below(10000) / 10000.0);
    const unsigned day = static_cast<unsigned>(index / 2000);
    const std::string date = digits(2015 + day / 365 % 10, 4) + digits(1 + day / 28 % 12, 2) + digits(1 + day % 28, 2);
    const std::string time = digits(random.below(24), 2) + digits(random.below(60), 2) + digits(random.below(60), 2);
    const std::string report = voice ? "5" + std::to_string(5 + random.below(5)) : "5" + std::to_string(5 + random.below(5)) + "9";

    field(out, style, "CALL", callSign(random));
    field(out, style, "QSO_DATE", date);
    field(out, style, "TIME_ON", time);
    field(out, style, "TIME_OFF", time);
    field(out, style, "FREQ", freq);
    field(out, style, "BAND", band.name);
    field(out, style, "MODE", mode);
    field(out, style, "RST_SENT", report);
    field(out, style, "RST_RCVD", report);
    field(out, style, "STATION_CALLSIGN", "DL0XYZ");
    field(out, style, "MY_GRIDSQUARE", "JO62qm");
    // 11 to 14 fields: three more, some of them optional.
    field(out, style, "NAME", random.pick(Names));
    if (random.below(2))
        field(out, style, "GRIDSQUARE", grid(random));
    if (random.below(2))
        field(out, style, "TX_PWR", std::to_string(5 + 5 * random.below(20)));
    if (random.below(3) == 0)
        field(out, style, "COMMENT", random.pick(Comments));
    out += style.fieldPerLine ? "<eor>\n\n" : "<EOR>\r\n";
}

bool writeLog(const std::string &path, std::uint64_t records, std::uint64_t seed, const Style &style)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    Random random(seed);
    std::string out = "Log written by make-adif-log\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Tarvik <EOH>\r\n";
    bool ok = true;
    for (std::uint64_t i = 0; i < records && ok; ++i) {
        record(out, style, random, i);
        if (out.size() > (1u << 20)) {
            ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
            out.clear();
        }
    }
    ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

bool writeAdifLog(const std::string &path, std::uint64_t records, std::uint64_t seed)
{
    return writeLog(path, records, seed, Style{});
}

bool writeAdifLogOneFieldPerLine(const std::string &path, std::uint64_t records, std::uint64_t seed)
{
    return writeLog(path, records, seed, Style{true});
}

std::optional<BenchLog> benchLog(const std::string &given, const char *program)
{
    BenchLog log{given};
    if (log.path.empty()) {
        log.path = "/tmp/" + std::string(program) + "-" + std::to_string(getpid()) + ".adi";
        log.temporary = true;
        std::printf("writing 1000000 records to %s\n", log.path.c_str());
        if (!writeAdifLog(log.path, 1000000)) {
            std::fprintf(stderr, "cannot write %s\n", log.path.c_str());
            return std::nullopt;
        }
    }
    struct stat status {};
    if (stat(log.path.c_str(), &status) != 0) {
        std::fprintf(stderr, "cannot open %s\n", log.path.c_str());
        return std::nullopt;
    }
    log.bytes = static_cast<std::uint64_t>(status.st_size);
    return log;
}

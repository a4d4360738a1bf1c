// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsformat.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>

#include <array>

namespace settingsformat {

namespace {

// --- lines ---

constexpr bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that end a run of plain line bytes.
constexpr bool isLineSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// A logical line as offsets into the text handed to nextLine(); nothing is copied.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; ///< the first '=' outside quotes, from the start of the text
};

/**
 * The next logical line from `pos` on, leading white space skipped: it ends
 * at a line feed or carriage return outside quotes, or at a ';' outside quotes
 * after its first byte (a line that starts with ';' is a comment and is
 * skipped). A backslash takes the byte after it, so a line can go on past a
 * line end. False when no line is left.
 */
bool nextLine(QByteArrayView text, qsizetype &pos, Line &line)
{
    const qsizetype size = text.size();
    bool inQuotes = false;
    // Reset on each call, since callers reuse one Line and an old position would point into an
    // earlier line.
    line.equals = -1;
    line.start = pos;
    while (line.start < size && isLineSpace(text[line.start]))
        ++line.start;

    qsizetype i = line.start;
    while (i < size) {
        char c = text[i];
        // Runs over plain bytes without the tests below. The text may end inside such a run, which
        // ends the line as well.
        while (!isLineSpecial(c)) {
            if (++i == size)
                goto done;
            c = text[i];
        }
        // From here on i is one past the special byte, so i - 1 is that byte and i == line.start +
        // 1 means that it opens the line.
        ++i;
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                // Steps back onto the line end, which the next call skips as leading white space.
                --i;
                goto done;
            }
        } else if (c == '\\') {
            // The byte after the backslash is passed over unseen, so an escaped quote does not
            // toggle inQuotes. A CR LF or LF CR pair counts as one line end.
            if (i < size) {
                const char escaped = text[i++];
                if (i < size) {
                    const char next = text[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // With "a=1;x", a line end and "b=2", the first call stops on the ';' at 3 and returns
            // "a=1". The second call starts on that ';', skips to the line end at 5, moves start
            // to 6 and returns "b=2". So the rest of a line after an unquoted ';' is a comment.
            if (i == line.start + 1) {
                while (i < size && text[i] != '\n' && text[i] != '\r')
                    ++i;
                while (i < size && isLineSpace(text[i]))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    // The length is 0 only when the end of the text was reached with nothing but white space and
    // comments before it.
    line.length = i - line.start;
    return line.length > 0;
}

// --- keys ---

constexpr int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// A key as written: UTF-8, '\' for '/', "%XX" and "%UXXXX" for other characters.
void appendUnescapedKey(QByteArrayView key, QString &result)
{
    // Decoded before the escapes are read, so the indexes below count UTF-16 units and not bytes.
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = decoded[i].unicode();
        if (c == '\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A '%' in the last place has nothing to decode and stands for itself.
        if (c != '%' || i == size - 1) {
            result += QChar(c);
            ++i;
            continue;
        }
        qsizetype firstDigit = i + 1;
        int digits = 2;
        // Only a capital U starts the long form: "%20" reads two digits and gives a space,
        // "%U20AC" reads four and gives the euro sign.
        if (decoded[i + 1] == u'U') {
            ++firstDigit;
            digits = 4;
        }
        bool ok = false;
        // The length is tested before slicing, as sliced() must stay within the text. In "A%2" the
        // digits would end at 4 with a size of 3, so ok stays false and the '%' is kept as
        // written, followed by the '2'.
        const ushort code = firstDigit + digits > size ? 0 : QStringView(decoded).sliced(firstDigit, digits).toUShort(&ok, 16);
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = firstDigit + digits;
    }
}

void appendEscapedKey(const QString &key, QByteArray &result)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // The counterpart of appendUnescapedKey(). It works on UTF-16 units, so a character beyond
    // U+FFFF becomes two "%U" codes. '%' and '\' are not in the plain set and turn into "%25" and
    // "%5C", which keeps them apart from the escapes.
    for (const QChar qc : key) {
        uint c = qc.unicode();
        if (c == '/') {
            result += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            result += char(c);
        } else if (c <= 0xFF) {
            result += '%';
            result += hex[c / 16];
            result += hex[c % 16];
        } else {
            result += "%U";
            char code[4];
            // Filled from the last digit backwards: 0x20AC gives C, A, 0, 2 and reads "20AC".
            for (int d = 3; d >= 0; --d, c >>= 4)
                code[d] = hex[c % 16];
            result.append(code, 4);
        }
    }
}

// --- values ---

void chopTrailingSpaces(QString &s, qsizetype limit)
{
    // Characters before `limit` came from escapes or quotes, or precede them, and stay even when
    // they are blanks.
    qsizetype n = s.size();
    while (n > limit && (s[n - 1] == u' ' || s[n - 1] == u'\t'))
        --n;
    s.truncate(n);
}

// Pairs of the letter after the backslash and the character it stands for. Numeric escapes and
// escaped line ends are handled in unescapeValue().
constexpr std::array<std::array<char, 2>, 11> EscapeCodes{{{'a', '\a'},
                                                           {'b', '\b'},
                                                           {'f', '\f'},
                                                           {'n', '\n'},
                                                           {'r', '\r'},
                                                           {'t', '\t'},
                                                           {'v', '\v'},
                                                           {'"', '"'},
                                                           {'?', '?'},
                                                           {'\'', '\''},
                                                           {'\\', '\\'}}};

/**
 * A value as written: C escapes ("\n", "\x41", "\101"), quotes that keep
 * spaces and commas, UTF-8 text. Unquoted commas make a list: true then, with
 * the items in `list`; otherwise the text is in `text`.
 */
bool unescapeValue(QByteArrayView value, QString &text, QStringList &list)
{
    // SkipSpaces drops the blanks before an item and after a closing quote, Normal copies text,
    // Hex and Octal gather the digits of one numeric escape. For the value a, "b " the comma
    // stores "a", the blank after it is skipped, and the quotes keep the blank after b: the list
    // is {"a", "b "}.
    enum class State { SkipSpaces, Normal, Hex, Octal };
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    char16_t code = 0;
    qsizetype i = 0;
    qsizetype chopLimit = 0;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    State state = State::SkipSpaces;
    const qsizetype size = value.size();

    for (;;) {
        if (state == State::SkipSpaces) {
            while (i < size && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            state = State::Normal;
        }
        if (state == State::Hex || state == State::Octal) {
            // The end of the value counts as a non-digit, so a number still being gathered is
            // stored below.
            const int digit = i < size ? (state == State::Hex ? hexValue(char16_t(uchar(value[i])))
                                                              : (value[i] >= '0' && value[i] <= '7' ? value[i] - '0' : -1))
                                       : -1;
            if (digit >= 0) {
                // Takes as many digits as follow, in 16 bits: "\x41" gives 4, then 0x41; "\101"
                // gives 1, 8, 65; "\x12345" loses its top digit and gives 0x2345.
                code = char16_t((code << (state == State::Hex ? 4 : 3)) + digit);
                ++i;
                continue;
            }
            text += QChar(code);
            if (i >= size)
                break;
            state = State::Normal;
        }
        // Normal
        chopLimit = text.size();
        bool next = false; // a new state was entered
        while (i < size && !next) {
            switch (value[i]) {
            case '\\': {
                ++i;
                // A backslash at the very end of the value is dropped.
                if (i >= size)
                    goto end;
                const char c = value[i++];
                bool known = false;
                for (const auto &escape : EscapeCodes) {
                    if (c == escape[0]) {
                        text += QLatin1Char(escape[1]);
                        known = true;
                        break;
                    }
                }
                if (known) {
                    next = true; // the chop limit moves past the escape
                    break;
                }
                if (c == 'x') {
                    code = 0;
                    if (i >= size)
                        goto end;
                    // Without a hex digit the "\x" disappears and reading goes on with the next
                    // byte: "\xg" gives "g".
                    if (hexValue(char16_t(uchar(value[i]))) >= 0) {
                        state = State::Hex;
                        next = true;
                        break;
                    }
                } else if (c >= '0' && c <= '7') {
                    code = char16_t(c - '0');
                    state = State::Octal;
                    next = true;
                    break;
                } else if (c == '\n' || c == '\r') {
                    // Two different line end bytes are one line end; two equal ones are two, and
                    // the second stays in the value.
                    if (i < size && (value[i] == '\n' || value[i] == '\r') && value[i] != c)
                        ++i;
                }
                // any other escaped byte is dropped
                chopLimit = text.size();
                break;
            }
            case '"':
                ++i;
                // Stays set until the next comma, so an item with a quoted part keeps its trailing
                // blanks, including those outside the quotes.
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    state = State::SkipSpaces;
                    next = true;
                }
                break;
            case ',':
                if (!inQuotes) {
                    if (!quoted)
                        chopTrailingSpaces(text, chopLimit);
                    // The first comma turns the value into a list. The caller hands in the same
                    // list for line after line, so items of an earlier value must go first.
                    if (!isList) {
                        isList = true;
                        list.clear();
                    }
                    list.append(text);
                    text.clear();
                    quoted = false;
                    ++i;
                    state = State::SkipSpaces;
                    next = true;
                    break;
                }
                [[fallthrough]];
            default: {
                // Starts one byte further on, so a comma that fell through from inside quotes is
                // copied as text. The run stops at ASCII bytes, which do not occur inside a
                // multi-byte UTF-8 character, so no character is cut in two.
                qsizetype j = i + 1;
                while (j < size && value[j] != '\\' && value[j] != '"' && value[j] != ',')
                    ++j;
                text += fromUtf8(value.sliced(i, j - i));
                i = j;
            }
            }
        }
        if (next)
            continue;
        if (!quoted)
            chopTrailingSpaces(text, chopLimit);
        break;
    }
end:
    // The text after the last comma is an item even when it is empty: "a," gives {"a", ""}.
    if (isList)
        list.append(text);
    return isList;
}

/// "@Rect(1 2 3 4)" -> {"1", "2", "3", "4"}: the words after the parenthesis at `open`.
QStringList splitArguments(const QString &s, qsizetype open)
{
    // Two blanks in a row, or nothing between the parentheses, give an empty item. valueOf()
    // compares the number of items before it uses them.
    QStringList result;
    QString item;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u')') {
            result.append(item); // the last character; one before it ends an item that goes on
        } else if (c == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// The types whose encoded form is decoded: their decoding reserves no more
// than the bytes at hand (texts and bytes are read in bounded steps).
bool decodesSafely(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return true; // too short for a type: decoding stops at once
    // A data stream starts a QVariant with its type number, highest byte first: 00 00 00 0A is 10,
    // a QString.
    const quint32 type = quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16 | quint32(uchar(bytes[2])) << 8
                         | quint32(uchar(bytes[3]));
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    // valueOf() then keeps the written form as an EncodedValue and does not build the object.
    default:
        return false;
    }
}

QVariant fromDataStream(QByteArray bytes, QDataStream::Version version)
{
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    // Must be the version that textOf() writes "@Variant(" with, since the layout of the bytes
    // depends on it.
    stream.setVersion(version);
    QVariant result;
    stream >> result;
    return result;
}

QVariant valueOf(const QString &s)
{
    // Plain texts, the common case, leave here; what follows deals with the '@' forms.
    if (!s.startsWith(u'@'))
        return s;
    if (s.endsWith(u')')) {
        // 11 is the length of "@ByteArray(" and chopped(1) takes off the closing parenthesis. Each
        // character stands for one byte, hence Latin-1.
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(s).sliced(11).chopped(1).toLatin1();
        if (s.startsWith(QLatin1String("@String(")))
            return QStringView(s).sliced(8).chopped(1).toString();
        if (s.startsWith(QLatin1String("@Variant("))) {
            // The closing parenthesis stays behind as a spare last byte, which a complete value
            // does not reach.
            const QByteArray bytes = QStringView(s).sliced(9).toLatin1();
            if (decodesSafely(bytes))
                return fromDataStream(bytes, QDataStream::Qt_4_0);
            // Kept as text, so that textOf() can write it back unchanged.
            return QVariant::fromValue(EncodedValue{s});
        }
        if (s.startsWith(QLatin1String("@DateTime(")))
            return QVariant::fromValue(EncodedValue{s});
        if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = splitArguments(s, 5);
            // With another number of items the text falls through and is returned as it stands. A
            // word that is not a number becomes 0 through toInt().
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList a = splitArguments(s, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList a = splitArguments(s, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    // Undoes the doubling done by textOf(): "@@home" is the text "@home". An unknown form such as
    // "@home" is returned unchanged.
    if (s.startsWith(QLatin1String("@@")))
        return s.sliced(1);
    return s;
}

/// A list stays a QStringList (with "@@" read as "@") unless an item is
/// another kind of value: then each item is read as one.
QVariant listValueOf(const QStringList &items)
{
    QStringList strings = items;
    for (QString &item : strings) {
        if (!item.startsWith(u'@'))
            continue;
        // A single '@' marks a typed item, so the list starts over from `items`. The copy in
        // `strings` may already have lost an '@' in earlier items, and valueOf() would take off a
        // second one.
        if (item.size() < 2 || item[1] != u'@') {
            QVariantList values;
            values.reserve(items.size());
            for (const QString &each : items)
                values.append(valueOf(each));
            return values;
        }
        item.remove(0, 1);
    }
    return strings;
}

QString textOf(const QVariant &v)
{
    // Tested before the switch because the id of a type declared by the program is assigned at run
    // time and cannot be a case label.
    if (v.metaType() == QMetaType::fromType<EncodedValue>())
        return v.value<EncodedValue>().text;
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // Maps each byte to the character of the same number; appendEscapedText() then escapes
        // those from 0x7F up.
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + u')';
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString s = v.toString();
        // No '@' is doubled inside this form, since valueOf() returns what lies between the
        // parentheses without looking at it.
        if (s.contains(QChar::Null))
            return QLatin1String("@String(") + s + u')';
        // Without the doubling, a text such as "@Size(1 2)" would come back as a size.
        if (s.startsWith(u'@'))
            s.prepend(u'@');
        return s;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = v.metaType().id() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            // The inner scope ends the stream before the bytes are used. The QVariant is written
            // and not its content, which puts the type number in front.
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << v;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(bytes.constData(), bytes.size()) + u')';
    }
    }
}

/// The written form of a text: C escapes for control characters, quotes
/// when it holds ';', ',' or '=' or starts or ends with a space; UTF-8, except
/// in the binary forms, where every character from 0x7F up is escaped.
void appendEscapedText(const QString &s, QByteArray &result)
{
    // In these forms a character stands for a byte: 0xE9 is written "\xe9" and read back as the
    // same number, where UTF-8 would put two bytes in the file.
    const bool binary = s.startsWith(QLatin1String("@ByteArray(")) || s.startsWith(QLatin1String("@Variant("))
                        || s.startsWith(QLatin1String("@DateTime("));
    // `result` already holds the key and earlier items; the quotes must enclose this text alone.
    const qsizetype start = result.size();
    bool needsQuotes = false;
    bool escapeNextIfHex = false; // after a numeric escape, a hex digit must not run on into it
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : s) {
        const uint c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // A zero character followed by "1" is written "\0\x31", because "\01" would be read as one
        // octal number. The flag stays set, so a hex digit after that is escaped too.
        if (escapeNextIfHex && c < 0x80 && hexValue(char16_t(c)) >= 0) {
            result += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case '\0':
            result += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\v': result += "\\v"; break;
        case '"':
        case '\\':
            result += '\\';
            result += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && binary)) {
                result += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHex = true;
            } else if (!binary) {
                // One encoder for the whole text: a surrogate pair arrives in two halves.
                result += toUtf8(QStringView(&qc, 1));
            } else {
                result += char(c);
            }
        }
    }
    // Unquoted, ';' would end the line, ',' would split the value and outer blanks would be
    // dropped on reading. Tabs need no quotes, as they were written "\t". The size test keeps
    // back() away from an empty result.
    if (needsQuotes || (start < result.size() && (result[start] == ' ' || result.back() == ' '))) {
        result.insert(start, '"');
        result += '"';
    }
}

void appendValue(const QVariant &value, QByteArray &result)
{
    // A QVariantList of one item is written as that item.
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        // An empty list has no form of its own and reads back as an invalid QVariant.
        if (items.isEmpty()) {
            result += "@Invalid()";
            return;
        }
        // The blank after the comma is skipped on reading, and a comma inside an item is quoted by
        // appendEscapedText(), so the items stay apart. A QStringList of one item has no comma and
        // reads back as a single value.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                result += ", ";
            appendEscapedText(textOf(items[i]), result);
        }
        return;
    }
    appendEscapedText(textOf(value), result);
}

void readSection(const QString &prefix, QByteArrayView text, QSettings::SettingsMap &values)
{
    qsizetype pos = 0;
    Line line;
    QStringList list;
    while (nextLine(text, pos, line)) {
        // A line without '=' outside quotes sets no key and is passed over.
        if (line.equals < 0)
            continue;
        const QByteArrayView key = text.sliced(line.start, line.equals - line.start).trimmed();
        // Runs from behind the '=' to the end of the line: "a = 1" at 0 has its '=' at 2 and a
        // length of 5, so the value is the 0 + 5 - 2 - 1 = 2 bytes " 1". unescapeValue() drops the
        // blank.
        const QByteArrayView value = text.sliced(line.equals + 1, line.start + line.length - line.equals - 1);
        QString name = prefix;
        appendUnescapedKey(key, name);
        QString single;
        // insert() replaces, so of two lines with the same key the later one counts.
        values.insert(name, unescapeValue(value, single, list) ? listValueOf(list) : valueOf(single));
    }
}

bool readDevice(QIODevice &device, QSettings::SettingsMap &values)
{
    // parse() reports no errors and passes over what it cannot use, so reading a device succeeds
    // whatever it holds.
    values = parse(device.readAll());
    return true;
}

bool writeDevice(QIODevice &device, const QSettings::SettingsMap &values)
{
    const QByteArray text = serialize(values);
    // A short write is a failure as well as an error result of -1.
    return device.write(text) == text.size();
}

} // namespace

QSettings::SettingsMap parse(QByteArrayView text)
{
    // A UTF-8 byte order mark would otherwise become part of the first key or hide the first
    // heading.
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);

    // Each section's lines, a section met again continuing its first part.
    QMap<QString, QByteArray> sections;
    // Empty at the start, so keys before the first heading land where those under [General] do.
    QString section;
    qsizetype sectionStart = 0;
    // Files the text since the last heading under the current section. The line feed between two
    // parts keeps the last line of one from running into the first line of the next.
    const auto closeSection = [&](qsizetype end) {
        QByteArray &lines = sections[section];
        if (!lines.isEmpty())
            lines.append('\n');
        lines += text.sliced(sectionStart, end - sectionStart);
    };
    qsizetype pos = 0;
    Line line;
    while (nextLine(text, pos, line)) {
        const QByteArrayView content = text.sliced(line.start, line.length);
        // Headings are looked for in logical lines, so a '[' at the start of a physical line
        // inside quotes or after a backslash is not taken for one.
        if (!content.startsWith('['))
            continue;
        closeSection(line.start);
        // Without a ']' the rest of the line is the name; text after a ']' is ignored.
        qsizetype close = content.indexOf(']');
        if (close < 0)
            close = content.size();
        const QByteArrayView name = content.first(close).sliced(1).trimmed();
        section.clear();
        // [General] gives an empty prefix, so its keys have no section. A section whose own name
        // is General is written [%General] and gets its prefix without the '%'.
        if (name.compare("general", Qt::CaseInsensitive) != 0) {
            if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QLatin1String(name.sliced(1));
            else
                appendUnescapedKey(name, section);
            section += u'/';
        }
        sectionStart = pos;
    }
    closeSection(text.size());

    QSettings::SettingsMap values;
    // Sections come sorted by name, not in file order. "b\c" under [a] and "c" under [a\b] are
    // both "a/b/c"; the section sorted later, "a/b/", sets the value.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        readSection(it.key(), it.value(), values);
    return values;
}

QByteArray serialize(const QSettings::SettingsMap &values)
{
    // Keys by section, each section's name and keys in order.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Only the first slash divides: "window/main/size" goes under [window] with the key
        // "main/size", written as "main\size".
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray text;
    bool first = true;
    // The empty name sorts first, so keys without a section open the text under [General].
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        QByteArray heading;
        appendEscapedKey(s.key(), heading);
        if (heading.isEmpty())
            heading = "[General]";
        else if (heading.compare("general", Qt::CaseInsensitive) == 0)
            heading = "[%General]";
        else
            heading = '[' + heading + ']';
        if (!first)
            text += '\n';
        first = false;
        text += heading + '\n';
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            appendEscapedKey(k.key(), text);
            text += '=';
            appendValue(k.value(), text);
            text += '\n';
        }
    }
    return text;
}

QSettings::Format format()
{
    // Registered once and kept, as QSettings has room for a limited number of custom formats and
    // each registration takes one.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("conf"), readDevice, writeDevice, Qt::CaseSensitive);
    return registered;
}

} // namespace settingsformat

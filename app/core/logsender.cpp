// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logsender.h"

#include "core/cellrules.h"
#include "core/logtable.h"
#include "core/textrules.h"

using textrules::trimmed;

namespace {

/// The length of the valid UTF-8 sequence at the start of s, 0 when there is none.
std::size_t utf8SequenceLength(std::string_view s)
{
    // The text must not be empty, as its first byte is read at once. Bytes are compared unsigned
    // because a plain char may be signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    // Continuation bytes, C0, C1 and ASCII all give 0, so a caller has to deal with ASCII itself.
    // Leads above F4 come out as 3 here and are turned away by the next test. E2 82 AC, for
    // example, returns 3.
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || lead > 0xF4 || s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F)
        || (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
        return 0;
    return length;
}

bool isValidUtf8(std::string_view s)
{
    while (!s.empty()) {
        std::size_t step = static_cast<unsigned char>(s.front()) < 0x80 ? 1 : utf8SequenceLength(s);
        if (step == 0)
            return false;
        s.remove_prefix(step);
    }
    return true;
}

/// Trimmed, then every character below 32 or above 127 becomes one space; in a
/// valid UTF-8 text a multi-byte sequence is one character, otherwise each byte is.
std::string commentForSending(std::string_view cell)
{
    std::string_view text = trimmed(cell);
    // Decided once for the whole text: a single malformed sequence makes each non-ASCII byte count
    // for itself. "Grüße" in UTF-8 has 7 bytes and becomes "Gr  e" with 5.
    const bool utf8 = isValidUtf8(text);
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.front());
        std::size_t step = 1;
        if (c >= 0x80 && utf8)
            step = utf8SequenceLength(text);
        result.push_back(c < 32 || c > 127 ? ' ' : static_cast<char>(c));
        text.remove_prefix(step);
    }
    return result;
}

} // namespace

LogSender::LogSender(LogTable &table, BatchTimer &timer, Host &host, MessageSink &messages)
    : m_table(table), m_timer(timer), m_host(host), m_messages(messages)
{
}

void LogSender::setLogin(std::string callsign, std::string password)
{
    m_callsign = std::move(callsign);
    m_password = std::move(password);
}

void LogSender::armBatchTimer(AnswerKind answer, bool restart)
{
    // Both values are stored before the timer starts, because the step it triggers reads them: the
    // answer belongs to the row sent last, not to the next one.
    m_lastAnswer = answer;
    m_restart = restart;
    m_timer.start();
}

void LogSender::onTimer()
{
    // Killed before the step rather than after it, so that an arming made
    // during the step is never lost.
    m_timer.stop();
    sendNextRow();
}

// The timer is stopped first and the message shown last, so no further step can fire while the
// host reacts or the message is up.
void LogSender::halt(BatchEnd end, UserMessage message)
{
    m_timer.stop();
    m_host.batchEnded(end);
    m_messages.show(message);
}

void LogSender::retryRow()
{
    // The next step adds one to the row, so going back one lands on the same row: 5 becomes 4,
    // then 5 again. With the restart flag set, that step goes to row 1 by itself.
    if (!m_restart && m_currentRow > 0)
        --m_currentRow;
    m_timer.start();
}

void LogSender::sendNextRow()
{
    if (!m_table.isLogOpen()) {
        halt(BatchEnd::NoLog, coremessages::logNotOpen());
        return;
    }
    const int rowCount = m_table.rowCount();
    const int columnCount = m_table.columnCount();
    m_table.clearSelection();

    // Looked up again in each step, so a column moved or removed between two timer firings does
    // not leave a stale index.
    LogColumns columns = LogColumns::find(m_table);
    if (std::string_view missing = firstMissingColumn(columns, ColumnUse::Send); !missing.empty()) {
        halt(BatchEnd::MissingColumn, coremessages::areaEmpty(missing));
        return;
    }

    if (columns.status < 0) {
        columns.status = m_table.appendColumn("STATUS");
        m_table.requestAutoSize();
    }

    if (m_callsign.empty()) {
        halt(BatchEnd::NoLogin,
             {"User Callsign is missing. Fill in the \"Kardo User\" field with \"Preferences\" dialog.", "Error",
              MessageIcon::Stop});
        return;
    }
    if (m_password.empty()) {
        halt(BatchEnd::NoLogin,
             {"User Password is missing. Fill in the \"Kardo Password\" field with \"Preferences\" dialog.", "Error",
              MessageIcon::Stop});
        return;
    }

    // The checks above return before this line, so a batch halted by them does not move on. From
    // row 2 on, the stored answer goes to the row before; on a restart at row 1 there is none to
    // record.
    m_currentRow = m_restart ? 1 : m_currentRow + 1;
    if (m_currentRow > 1)
        recordAnswer(m_currentRow - 1, columnCount, columns.status);

    const int dataRows = rowCount - 1;
    // Invalid rows skipped over are marked and passed in this step, so that a
    // log with many of them does not wait an interval for each.
    for (;; ++m_currentRow) {
        // The end is noticed one step after the last row was sent, once its answer is recorded:
        // with 3 data rows, the fourth step marks row 3 and halts here. A table with only a header
        // completes at once.
        if (m_currentRow > dataRows) {
            halt(BatchEnd::Complete, {"ADIF Log submition is complete.\r\nSee brief reports for details.", "Suceeded",
                                      MessageIcon::Warning});
            return;
        }
        const int row = m_currentRow;
        if (m_host.isBatchStopped()) {
            m_timer.stop();
            m_host.rowHeld(row);
            return;
        }
        m_host.rowStarted(row, dataRows);

        // Such a row is not sent again, which lets a restarted batch resume. The posted notice
        // comes back as an Ok answer, and that arms the step for the following row.
        if (m_table.text(row, columns.status) == "OK") {
            m_timer.stop();
            m_host.postAlreadySent(AlreadySentNotice);
            return;
        }

        m_table.setState(row, columns.status, CellState::Normal);
        m_table.setText(row, columns.status, {});

        if (rowIsValid(row, columns)) {
            // The timer is not started here; the batch goes on when the answer to this packet
            // arrives through armBatchTimer().
            m_host.sendPacket(rowPacket(row, columns));
            return;
        }
        m_table.setText(row, columns.status, "INVALID");
        if (!m_skipInvalidRows) {
            std::string text = "Invalid Kardo card has detected.\nPlease check QSO with ";
            text.append(m_table.text(row, columns.call));
            text.append(" and try again.");
            halt(BatchEnd::InvalidRow, {std::move(text), "Error", MessageIcon::Stop});
            return;
        }
    }
}

void LogSender::markCurrentRow(AnswerKind answer)
{
    const int status = LogColumns::find(m_table).status;
    // After a completed batch the current row equals the row count (6 for 5 data rows), so nothing
    // is marked then.
    if (m_currentRow < 1 || m_currentRow >= m_table.rowCount() || status < 0)
        return;
    m_lastAnswer = answer;
    recordAnswer(m_currentRow, m_table.columnCount(), status);
}

void LogSender::recordAnswer(int row, int columnCount, int statusColumn)
{
    // Gathers the cell changes below, so that observers get one text notice and one state notice
    // instead of one per cell.
    LogTable::UpdateScope scope(m_table);
    const auto paintRow = [&](CellState state) {
        for (int column = 0; column < columnCount; ++column)
            m_table.setState(row, column, state);
    };
    switch (m_lastAnswer) {
    case AnswerKind::Ok:
        m_table.setText(row, statusColumn, "OK");
        paintRow(CellState::Succeeded);
        break;
    case AnswerKind::Error:
        m_table.setText(row, statusColumn, "ERROR");
        paintRow(CellState::Failed);
        break;
    case AnswerKind::Undelivered:
        m_table.setText(row, statusColumn, "UNDELIVERED");
        // Only the STATUS cell is reset here; the other cells of the row keep their colours.
        m_table.setState(row, statusColumn, CellState::Normal);
        break;
    }
}

bool LogSender::rowIsValid(int row, const LogColumns &columns)
{
    // The mode is rewritten into the service's vocabulary before it is checked and sent.
    const std::string mode = cellrules::normalizedMode(m_table.text(row, columns.mode));
    // Written back to the table even when the row then fails a check, so the user sees the
    // rewritten mode.
    m_table.setText(row, columns.mode, mode);

    const bool valid = cellrules::isValidCall(m_table.text(row, columns.call))
        && cellrules::hasValidDatePrefix(m_table.text(row, columns.qsoDate))
        && cellrules::hasValidTimePrefix(m_table.text(row, columns.timeOn))
        && cellrules::isValidReport(m_table.text(row, columns.rstSent))
        && cellrules::isValidBand(m_table.text(row, columns.band)) && cellrules::isValidMode(mode);
    // Only the colour is set here; the caller writes the text INVALID.
    if (!valid)
        m_table.setState(row, columns.status, CellState::Invalid);
    return valid;
}

RequestPacket LogSender::rowPacket(int row, const LogColumns &columns) const
{
    const auto cell = [&](int column) { return trimmed(m_table.text(row, column)); };
    const std::string comment = columns.comment >= 0 ? commentForSending(m_table.text(row, columns.comment)) : std::string();
    // The report is cut to four characters and trimmed again, since the cut can end in spaces: "59
    // A" gives "59  " and then "59". A log without a comment column sends an empty comment.
    return RequestPacket::make(RequestCode::SendLogRow,
                               {m_callsign, m_password, cell(columns.call), cell(columns.qsoDate), cell(columns.timeOn),
                                cell(columns.band), cell(columns.mode), trimmed(cell(columns.rstSent).substr(0, 4)),
                                comment, ProgramId});
}

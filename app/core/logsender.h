// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/answerkind.h"
#include "core/batchtimer.h"
#include "core/logcolumns.h"
#include "core/requestpacket.h"
#include "core/usermessage.h"

#include <string>
#include <string_view>

/// How a batch upload came to rest with a message.
enum class BatchEnd {
    Complete,      ///< every row was handled
    NoLog,         ///< no log is open
    MissingColumn, ///< a required column is missing
    NoLogin,       ///< the login call sign or password is empty
    InvalidRow,    ///< a row failed the checks and was not sent
};

/**
 * The batch upload of the open LogTable: one row per request, each row's
 * outcome written into its STATUS cell ("OK", "ERROR", "UNDELIVERED",
 * "INVALID") with the row's colours.
 *
 * Driven by a BatchTimer: armBatchTimer() starts it, its firing runs one step
 * (sendNextRow), which records the answer to the previous row and sends the
 * next one as a SendLogRow packet. The answer comes back through the bridge as
 * the next armBatchTimer(). No widgets; all calls on one thread.
 */
class LogSender {
public:
    static constexpr int IntervalMs = 500;
    static constexpr std::string_view AlreadySentNotice = "OK: Kardo already sent";

    /// What the sender needs from its window.
    class Host {
    public:
        virtual ~Host() = default;
        /// Hands a row's packet to the service bridge and returns when it is dispatched.
        virtual void sendPacket(const RequestPacket &packet) = 0;
        /**
         * Posts the notice for a row already sent: the bridge is to handle it
         * later (not within this call) as an answer with wParam 1, which re-arms
         * the sender with Ok.
         */
        virtual void postAlreadySent(std::string_view notice) = 0;
        /// A step takes data row `row` (1-based) of `rowCount` data rows: sends it, skips it or finds it invalid.
        virtual void rowStarted(int /*row*/, int /*rowCount*/) {}
        /// The batch came to rest with a message (shown after this call).
        virtual void batchEnded(BatchEnd /*end*/) {}
        /// True once Stop was given: the next step records the last answer and sends nothing.
        virtual bool isBatchStopped() const { return false; }
        /// The batch stopped before data row `row`, which keeps its cells as they are.
        virtual void rowHeld(int /*row*/) {}
    };

    LogSender(LogTable &table, BatchTimer &timer, Host &host, MessageSink &messages);

    /// The login sent with every row: the settings' Callsign and Password.
    void setLogin(std::string callsign, std::string password);
    const std::string &loginCallsign() const { return m_callsign; }
    const std::string &loginPassword() const { return m_password; }

    /**
     * What a row that fails the checks does to the batch: off (the default)
     * halts it there with a message; on marks the row INVALID and goes on
     * with the next row in the same step.
     */
    void setSkipInvalidRows(bool skip) { m_skipInvalidRows = skip; }
    bool skipsInvalidRows() const { return m_skipInvalidRows; }

    /**
     * Stores the answer to the last row and the restart flag (the next step
     * starts again at row 1) and starts the timer. Send Log calls it with
     * (Undelivered, true), the bridge with the answer to each row and false.
     */
    void armBatchTimer(AnswerKind answer, bool restart);

    /// The timer fired: one step.
    void onTimer();
    /**
     * The row just sent was not taken because the library was still finishing
     * the previous exchange: starts the timer, and the next step sends that
     * row again instead of the next one.
     */
    void retryRow();

    /// One step of the batch.
    void sendNextRow();

    /**
     * Marks the current row with an answer now, as the next step would have:
     * for a batch ended from outside (an interrupt), where no further step
     * runs. Does nothing before the first step or without a STATUS column.
     */
    void markCurrentRow(AnswerKind answer);

    /// The data row the last step handled; 0 before the first step.
    int currentRow() const { return m_currentRow; }

private:
    RequestPacket rowPacket(int row, const LogColumns &columns) const;
    void halt(BatchEnd end, UserMessage message);
    void recordAnswer(int row, int columnCount, int statusColumn);
    bool rowIsValid(int row, const LogColumns &columns);

    LogTable &m_table;
    BatchTimer &m_timer;
    Host &m_host;
    MessageSink &m_messages;

    std::string m_callsign;
    std::string m_password;
    int m_currentRow = 0;
    AnswerKind m_lastAnswer = AnswerKind::Undelivered;
    bool m_restart = true;
    bool m_skipInvalidRows = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"
#include "core/usermessage.h"

/**
 * CheckLog: prepares the open log for upload and colours what is wrong.
 *
 * Refuses with "Please open ADIF log first." while no log is open, and names
 * the first missing required column ("\"CALL\" area is empty", ...) leaving
 * the table unchanged but its selection cleared. Otherwise: adds a BAND
 * column at the right end when there is none, filled from FREQ or else from
 * SAT_MODE; rewrites modes into the service's names (cellrules::normalizedMode); cuts a QSO_DATE or TIME_ON
 * whose first 8 or 4 characters pass to that length (any other text keeps
 * every character); and sets each checked cell Valid or Invalid. Bad cells
 * raise no message. Returns true when the rows were checked.
 */
bool checkLog(LogTable &table, MessageSink &messages);

/**
 * Why an Invalid cell of `column` fails, in words for the user ("not in the
 * band list"), by the rule Check Log and the upload apply to that column; the
 * STATUS cell of a row the upload refused says so. Empty for a column no
 * rule checks.
 */
std::string_view invalidReason(const LogTable &table, int column);

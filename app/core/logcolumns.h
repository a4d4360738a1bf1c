// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/logtable.h"
#include "core/usermessage.h"

#include <string_view>

/// The columns the checker, the sender and the export work on, found in one
/// walk of the header row by the column rule of LogTable::findColumn
/// (trimmed header, exact match, rightmost wins). -1 marks a missing column.
struct LogColumns {
    int call = -1;
    int qsoDate = -1;
    int timeOn = -1;
    int band = -1;
    int freq = -1;
    int satMode = -1;
    int mode = -1;
    int rstSent = -1;
    int comment = -1; ///< the rightmost headed COMMENT or QSLMSG
    int status = -1;

    static LogColumns find(const LogTable &table);
};

/// Which work needs the columns: each asks for its own set, in the same order.
enum class ColumnUse {
    Check,  ///< BAND may be missing when FREQ or SAT_MODE is there
    Send,   ///< every field the service takes
    Export, ///< every field the service takes, and STATUS
};

/// The name of the first required column that is missing, or empty.
std::string_view firstMissingColumn(const LogColumns &columns, ColumnUse use);

namespace coremessages {

/// "Please open ADIF log first." (caption "Error", stop icon).
UserMessage logNotOpen();
/// "\"NAME\" area is empty" (caption "Error", stop icon).
UserMessage areaEmpty(std::string_view name);

} // namespace coremessages

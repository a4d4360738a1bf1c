// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/logcolumns.h"

#include "core/textrules.h"

// Maps header texts to column indexes and names the first required column that is absent. The
// result of find is a snapshot: after columns are added, removed or renamed, its indexes can be
// stale and find must run again. firstMissingColumn works on such a snapshot, and its answer is a
// name that areaEmpty can put into a message.
LogColumns LogColumns::find(const LogTable &table)
{
    LogColumns found;
    struct Role {
        std::string_view name;
        int LogColumns::*column;
    };
    // Two names share the comment member, so COMMENT and QSLMSG compete for one index. A new role
    // needs a member and an entry here.
    static constexpr Role roles[] = {
        {"CALL", &LogColumns::call},       {"QSO_DATE", &LogColumns::qsoDate}, {"TIME_ON", &LogColumns::timeOn},
        {"BAND", &LogColumns::band},       {"FREQ", &LogColumns::freq},        {"SAT_MODE", &LogColumns::satMode},
        {"MODE", &LogColumns::mode},       {"RST_SENT", &LogColumns::rstSent}, {"COMMENT", &LogColumns::comment},
        {"QSLMSG", &LogColumns::comment},  {"STATUS", &LogColumns::status},
    };
    // Left to right, every match overwrites: the rightmost wins.
    for (int c = 0; c < table.columnCount(); ++c) {
        const std::string_view header = textrules::trimmed(table.text(0, c));
        for (const Role &role : roles) {
            if (header == role.name)
                found.*role.column = c;
        }
    }
    return found;
}

std::string_view firstMissingColumn(const LogColumns &columns, ColumnUse use)
{
    if (columns.call < 0)
        return "CALL";
    if (columns.qsoDate < 0)
        return "QSO_DATE";
    if (columns.timeOn < 0)
        return "TIME_ON";
    // Check Log can fill a BAND column from either source; the other uses need the column itself.
    const bool bandDerivable = use == ColumnUse::Check && (columns.freq >= 0 || columns.satMode >= 0);
    if (columns.band < 0 && !bandDerivable)
        return "BAND";
    if (columns.mode < 0)
        return "MODE";
    if (columns.rstSent < 0)
        return "RST_SENT";
    if (use == ColumnUse::Export && columns.status < 0)
        return "STATUS";
    // A missing COMMENT is not reported, so callers must test that index for -1 themselves.
    return {};
}

namespace coremessages {

UserMessage logNotOpen()
{
    return {"Please open ADIF log first.", "Error", MessageIcon::Stop};
}

UserMessage areaEmpty(std::string_view name)
{
    return {"\"" + std::string(name) + "\" area is empty", "Error", MessageIcon::Stop};
}

} // namespace coremessages

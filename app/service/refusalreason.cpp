// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/refusalreason.h"

#include "core/requestpacket.h"

#include <telvane/vocabulary.h>

#include <cstddef>
#include <string_view>

namespace {

// Rechecks a request's fields in a fixed order and words the first broken rule as a sentence for
// the log. Each check returns an empty string when its field passes, and first() keeps the
// earliest reason that is not empty. The fields are views into the caller's vector, so nothing
// here may outlive that vector.
std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

struct Field {
    const char *name;
    std::string_view value;
};

// The length is counted in bytes, and an empty value fails as well.
std::string callSign(const Field &f)
{
    return f.value.size() < 3 ? "the " + std::string(f.name) + " " + quoted(f.value) + " has fewer than 3 characters"
                              : std::string();
}

std::string tooLong(const std::vector<Field> &fields)
{
    // The field's name also picks its limit: renaming "comment" would put that field under
    // SlotCapacity. A value exactly as long as the limit passes.
    for (const Field &f : fields) {
        const std::size_t limit = std::string_view(f.name) == "comment" ? telvane::CommentCapacity : telvane::SlotCapacity;
        if (f.value.size() > limit)
            return "the " + std::string(f.name) + " is longer than " + std::to_string(limit) + " bytes";
    }
    return {};
}

std::string date(const Field &f)
{
    return telvane::isValidDate(f.value) ? std::string() : "the date " + quoted(f.value) + " is no date of 8 digits";
}

std::string bandAndMode(const Field &band, const Field &mode)
{
    if (!telvane::checkedBand(band.value))
        return "the band " + quoted(band.value) + " is not in the service's list";
    if (!telvane::isMode(mode.value))
        return "the mode " + quoted(mode.value) + " is not in the service's list";
    return {};
}

// All the reasons are computed before the first is picked, so each check must cope with fields
// that an earlier check has already found bad.
template <typename... Reasons> std::string first(Reasons &&...reasons)
{
    std::string found;
    ((found.empty() ? void(found = reasons) : void()), ...);
    return found;
}

} // namespace

std::string refusalReason(int kind, const std::vector<std::string> &f)
{
    // A field missing from the vector reads as empty, so a short vector gives a reason instead of
    // an access past its end.
    const auto at = [&](std::size_t i) { return i < f.size() ? std::string_view(f[i]) : std::string_view(); };
    switch (static_cast<RequestCode>(kind)) {
    case RequestCode::ValidateUser: {
        const Field user{"login", at(0)}, password{"password", at(1)};
        return first(tooLong({user, password}), callSign(user),
                     password.value.empty() ? std::string("the password is empty") : std::string());
    }
    case RequestCode::GetQSLRoute: {
        const Field call{"call sign", at(0)};
        return first(tooLong({call}), callSign(call));
    }
    case RequestCode::VerifyQSO: {
        const Field from{"call sign", at(0)}, to{"call sign", at(1)}, day{"date", at(2)}, band{"band", at(3)},
            mode{"mode", at(4)};
        // The order decides which fault is named: with call signs "AB1CD" and "K1" and a bad date,
        // the second call sign is reported and the date is not mentioned.
        return first(tooLong({from, to, day, band, mode}), callSign(from), callSign(to), date(day), bandAndMode(band, mode));
    }
    case RequestCode::SendCard:
    case RequestCode::SendLogRow: {
        const Field user{"login", at(0)}, password{"password", at(1)}, to{"call sign", at(2)}, day{"date", at(3)},
            time{"time", at(4)}, band{"band", at(5)}, mode{"mode", at(6)}, report{"report", at(7)},
            comment{"comment", at(8)}, program{"program identification", at(9)};
        return first(tooLong({user, password, to, day, time, band, mode, report, comment, program}), callSign(user),
                     password.value.empty() ? std::string("the password is empty") : std::string(), callSign(to),
                     date(day),
                     time.value.size() < 3 ? "the time " + quoted(time.value) + " has fewer than 3 characters"
                                           : std::string(),
                     bandAndMode(band, mode),
                     report.value.size() < 2 ? "the report " + quoted(report.value) + " has fewer than 2 characters"
                                             : std::string());
    }
    // No rule applies to this kind or to an unknown one, so the reason stays empty.
    case RequestCode::AnswerCopy:
        break;
    }
    return {};
}

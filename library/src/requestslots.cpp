// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestslots.h"

#include <telvane/vocabulary.h>

#include <initializer_list>

namespace telvane {

namespace {

// Checks the arguments of the four service requests and turns them into a CheckedRequest, or into
// nothing when one is refused. Each check bounds the lengths, tests the contents where there are
// rules for them, and only then copies the caller's views into owned strings. operationFields ties
// an operation to its slots, and storeInto follows that table to update the shared slots.
bool fitSlots(std::initializer_list<std::string_view> values)
{
    for (std::string_view value : values) {
        if (value.size() > SlotCapacity)
            return false;
    }
    return true;
}

} // namespace

// The tables are static, so the returned span stays valid after the call. Their order is the order
// of the fields in the request, so moving a row changes what is sent.
std::span<const OperationField> operationFields(ServiceOperation operation)
{
    static constexpr OperationField VerifyQSO[] = {
        {"CallsignFrom", &RequestSlots::callsignFrom},
        {"CallsignTo", &RequestSlots::callsignTo},
        {"QSODate", &RequestSlots::qsoDate},
        {"Band", &RequestSlots::band},
        {"Mode", &RequestSlots::mode},
    };
    // The single callsign shares the callsignTo slot with VerifyQSO and ImportLog, so a route
    // request replaces the value that either of them left there.
    static constexpr OperationField GetQSLRoute[] = {
        {"Callsign", &RequestSlots::callsignTo},
    };
    static constexpr OperationField ImportLog[] = {
        {"KardoUser", &RequestSlots::kardoUser},
        {"KardoPswd", &RequestSlots::kardoPswd},
        {"CallsignTo", &RequestSlots::callsignTo},
        {"QSODate", &RequestSlots::qsoDate},
        {"TimeOn", &RequestSlots::timeOn},
        {"Band", &RequestSlots::band},
        {"Mode", &RequestSlots::mode},
        {"RSTSent", &RequestSlots::rstSent},
        {"QSLComment", &RequestSlots::qslComment},
        {"ProgramID", &RequestSlots::programId},
    };
    static constexpr OperationField ValidateUser[] = {
        {"KardoUser", &RequestSlots::kardoUser},
        {"KardoPswd", &RequestSlots::kardoPswd},
    };
    switch (operation) {
    case ServiceOperation::VerifyQSO: return VerifyQSO;
    case ServiceOperation::GetQSLRoute: return GetQSLRoute;
    case ServiceOperation::ImportLog: return ImportLog;
    case ServiceOperation::ValidateUser: return ValidateUser;
    }
    // Reached only by a value outside the enumeration; the empty span then makes storeInto copy
    // nothing.
    return {};
}

void CheckedRequest::storeInto(RequestSlots &slots) const
{
    // The same member pointer picks the slot on both sides. Copying the whole structure instead
    // would blank the slots of other operations: after an ImportLog, a ValidateUser replaces user
    // and password but leaves the band as it was.
    for (const OperationField &field : operationFields(operation))
        slots.*field.slot = values.*field.slot;
}

std::optional<CheckedRequest> checkVerifyQSO(std::string_view callFrom, std::string_view callTo,
                                             std::string_view qsoDate, std::string_view band,
                                             std::string_view mode)
{
    if (!fitSlots({callFrom, callTo, qsoDate, band, mode}))
        return std::nullopt;
    // Lengths count bytes, so a callsign of two characters is refused and one of three passes.
    if (callFrom.size() < 3 || callTo.size() < 3 || !isValidDate(qsoDate))
        return std::nullopt;
    // The slot gets the text that checkedBand returns, not the caller's. The capacity test above
    // saw only the caller's band.
    std::optional<std::string> sentBand = checkedBand(band);
    if (!sentBand || !isMode(mode))
        return std::nullopt;

    CheckedRequest request{ServiceOperation::VerifyQSO, {}};
    request.values.callsignFrom = callFrom;
    request.values.callsignTo = callTo;
    request.values.qsoDate = qsoDate;
    request.values.band = std::move(*sentBand);
    request.values.mode = mode;
    return request;
}

std::optional<CheckedRequest> checkGetQSLRoute(std::string_view call)
{
    if (!fitSlots({call}) || call.size() < 3)
        return std::nullopt;
    CheckedRequest request{ServiceOperation::GetQSLRoute, {}};
    request.values.callsignTo = call;
    return request;
}

std::optional<CheckedRequest> checkImportLog(std::string_view user, std::string_view password,
                                             std::string_view callTo, std::string_view qsoDate,
                                             std::string_view timeOn, std::string_view band,
                                             std::string_view mode, std::string_view rstSent,
                                             std::string_view qslComment,
                                             std::string_view programId)
{
    // The comment is measured against its own limit, CommentCapacity, and has no minimum, so an
    // empty one passes.
    if (!fitSlots({user, password, callTo, qsoDate, timeOn, band, mode, rstSent, programId})
        || qslComment.size() > CommentCapacity)
        return std::nullopt;
    // Password and program name differ from the other texts here: one character is enough for a
    // password, and the program name may be empty.
    if (user.size() < 3 || password.empty() || callTo.size() < 3 || !isValidDate(qsoDate)
        || timeOn.size() < 3)
        return std::nullopt;
    std::optional<std::string> sentBand = checkedBand(band);
    if (!sentBand || !isMode(mode) || rstSent.size() < 2)
        return std::nullopt;

    CheckedRequest request{ServiceOperation::ImportLog, {}};
    RequestSlots &v = request.values;
    v.kardoUser = user;
    v.kardoPswd = password;
    v.callsignTo = callTo;
    v.qsoDate = qsoDate;
    v.timeOn = timeOn;
    v.band = std::move(*sentBand);
    v.mode = mode;
    v.rstSent = rstSent;
    v.qslComment = qslComment;
    // An empty name is replaced here, before storing, so an ImportLog never leaves the slot empty
    // or holding an earlier request's name.
    v.programId = programId.empty() ? DefaultProgramId : programId;
    return request;
}

std::optional<CheckedRequest> checkValidateUser(std::string_view user, std::string_view password)
{
    // Only lengths are tested, with the same minimums for user and password as in checkImportLog,
    // so the two accept the same pairs.
    if (!fitSlots({user, password}) || user.size() < 3 || password.empty())
        return std::nullopt;
    CheckedRequest request{ServiceOperation::ValidateUser, {}};
    request.values.kardoUser = user;
    request.values.kardoPswd = password;
    return request;
}

} // namespace telvane

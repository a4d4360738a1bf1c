// SPDX-License-Identifier: GPL-3.0-or-later
// The request slots and the argument checks of the four request functions.
#ifndef TELVANE_REQUESTSLOTS_H
#define TELVANE_REQUESTSLOTS_H

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace telvane {

enum class ServiceOperation { VerifyQSO = 0, GetQSLRoute = 1, ImportLog = 2, ValidateUser = 3 };

// One text per service field. A slot keeps its value until the next request
// that fills it.
struct RequestSlots {
    std::string kardoUser;
    std::string kardoPswd;
    std::string callsignFrom;
    std::string callsignTo;
    std::string qsoDate;
    std::string timeOn;
    std::string band;
    std::string mode;
    std::string rstSent;
    std::string qslComment;
    std::string programId;
};

// One field of an operation's request: the element that carries it and the
// slot it comes from.
struct OperationField {
    std::string_view element;
    std::string RequestSlots::*slot;
};

// The operation's own fields, in the order its request carries them.
std::span<const OperationField> operationFields(ServiceOperation operation);

inline constexpr std::string_view DefaultProgramId = "Tarvik";

// A request whose arguments passed the checks.
struct CheckedRequest {
    ServiceOperation operation;
    RequestSlots values; // only the operation's own slots are filled

    // Writes the operation's own slots and leaves the others as they are.
    void storeInto(RequestSlots &slots) const;
};

// Each returns the checked request, or nothing when an argument is refused.
// The band comes back upper-cased and mapped from a satellite mode.
std::optional<CheckedRequest> checkVerifyQSO(std::string_view callFrom, std::string_view callTo,
                                             std::string_view qsoDate, std::string_view band,
                                             std::string_view mode);
std::optional<CheckedRequest> checkGetQSLRoute(std::string_view call);
std::optional<CheckedRequest> checkImportLog(std::string_view user, std::string_view password,
                                             std::string_view callTo, std::string_view qsoDate,
                                             std::string_view timeOn, std::string_view band,
                                             std::string_view mode, std::string_view rstSent,
                                             std::string_view qslComment,
                                             std::string_view programId);
std::optional<CheckedRequest> checkValidateUser(std::string_view user, std::string_view password);

} // namespace telvane

#endif

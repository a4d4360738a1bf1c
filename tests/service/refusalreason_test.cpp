// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/refusalreason.h"

#include "core/requestpacket.h"

#include <gtest/gtest.h>

namespace {

// Checks the text refusalReason gives for a request code and its fields. Each table row holds the
// arguments and the exact wording expected, and an empty reason stands for arguments that break no
// rule. The card cases start from one valid list of fields and replace a single entry, so one
// known rule decides the result.
struct Refusal {
    const char *name;
    RequestCode code;
    std::vector<std::string> fields;
    const char *reason;
};
// GoogleTest finds this overload by the argument's type and prints the case name on a failure
// instead of the raw contents.
void PrintTo(const Refusal &c, std::ostream *out) { *out << c.name; }

// Replaces entries by position: card({{5, "11M"}}) turns the sixth field, "20m", into "11M". The
// index is not checked, so it must stay below 10.
std::vector<std::string> card(std::vector<std::pair<std::size_t, std::string>> changes)
{
    std::vector<std::string> f{"N0CALL", "kardo-demo", "DL1ABC", "20240315", "1230", "20m", "SSB", "59", "tnx", "Tarvik v[1.1]"};
    for (auto &[at, value] : changes)
        f[at] = value;
    return f;
}

class RefusalReasons : public testing::TestWithParam<Refusal> {};

TEST_P(RefusalReasons, nameTheFirstRuleTheArgumentsBreak)
{
    EXPECT_EQ(refusalReason(static_cast<int>(GetParam().code), GetParam().fields), GetParam().reason);
}

// The length cases sit one past their limits: 261 bytes against 260 and 260 against 259. validCard
// also shows that a band in lower case, "20m", is accepted.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusalReasons,
    testing::Values(
        Refusal{"validCard", RequestCode::SendCard, card({}), ""},
        Refusal{"validRoute", RequestCode::GetQSLRoute, {"DL1ABC"}, ""},
        Refusal{"shortRouteCall", RequestCode::GetQSLRoute, {"K1"}, "the call sign \"K1\" has fewer than 3 characters"},
        Refusal{"shortLogin", RequestCode::ValidateUser, {"N0", "pw"}, "the login \"N0\" has fewer than 3 characters"},
        Refusal{"emptyPassword", RequestCode::ValidateUser, {"N0CALL", ""}, "the password is empty"},
        Refusal{"badVerifyDate", RequestCode::VerifyQSO, {"N0CALL", "DL1ABC", "2024-03-15", "20M", "SSB"},
                "the date \"2024-03-15\" is no date of 8 digits"},
        Refusal{"bandNotListed", RequestCode::SendLogRow, card({{5, "11M"}}), "the band \"11M\" is not in the service's list"},
        Refusal{"satelliteModeIsABand", RequestCode::SendLogRow, card({{5, "SAT A"}}), ""},
        Refusal{"modeNotListed", RequestCode::SendLogRow, card({{6, "FT8"}}), "the mode \"FT8\" is not in the service's list"},
        Refusal{"shortTime", RequestCode::SendCard, card({{4, "12"}}), "the time \"12\" has fewer than 3 characters"},
        Refusal{"shortReport", RequestCode::SendCard, card({{7, "5"}}), "the report \"5\" has fewer than 2 characters"},
        Refusal{"longComment", RequestCode::SendCard, card({{8, std::string(261, 'x')}}),
                "the comment is longer than 260 bytes"},
        Refusal{"longCall", RequestCode::SendCard, card({{2, std::string(260, 'K')}}),
                "the call sign is longer than 259 bytes"}),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

} // namespace

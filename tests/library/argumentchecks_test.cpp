// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestslots.h"

#include <telvane/vocabulary.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using telvane::CheckedRequest;
using telvane::RequestSlots;
using telvane::ServiceOperation;

// Tests the checks that turn raw arguments into a CheckedRequest, or into an empty optional when
// one of them fails. VerifyArgs and ImportArgs start out valid; a case changes them through
// withVerify() or withImport(), and verify() or import() hands the fields to the library in the
// order it expects. The parameterized suites look only at whether a request comes back. The last
// tests look at the values inside a request and at what storeInto() leaves in a RequestSlots
// object that several requests share.
struct DateCase {
    std::string date;
    bool valid;
};

// The quotes make an empty date and trailing characters visible in a failure report.
void PrintTo(const DateCase &c, std::ostream *out) { *out << '"' << c.date << '"'; }

class DateCheck : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateCheck, testsOnlyTheDigitRulesOfTheFirstEightCharacters)
{
    EXPECT_EQ(telvane::isValidDate(GetParam().date), GetParam().valid) << GetParam().date;
}

// The byte above 127 is written as a split literal because "\xb31" would be read as a single
// escape. Such a byte is negative where char is signed, so it must not reach a <cctype> function
// unconverted. The tests are named by index, since dates with spaces or hyphens are not valid test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, DateCheck, ::testing::Values(
    DateCase{"20240131", true},
    DateCase{"20240131 and more", true},
    DateCase{"20249939", true},   // month and day values are not tested
    DateCase{"30240131", false},  // first digit above 2
    DateCase{"20240141", false},  // seventh character 4
    DateCase{"2024013", false},   // too short
    DateCase{"2024-01-", false},
    DateCase{"2024013a", false},
    DateCase{std::string("202401\xb3" "1"), false}, // a byte above 127
    DateCase{"", false}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// A VerifyQSO call with every argument valid unless the case changes one.
struct VerifyArgs {
    std::string callFrom = "N0CALL";
    std::string callTo = "DL1ABC";
    std::string qsoDate = "20240131";
    // Lower case passes for a band, whereas the mode "ssb" is refused below.
    std::string band = "20m";
    std::string mode = "SSB";
};

std::optional<CheckedRequest> verify(const VerifyArgs &a)
{
    return telvane::checkVerifyQSO(a.callFrom, a.callTo, a.qsoDate, a.band, a.mode);
}

// Each default passes its check, so a case that changes one field shows the effect of that field
// alone.
struct ImportArgs {
    std::string user = "N0CALL";
    std::string password = "secret";
    std::string callTo = "DL1ABC";
    std::string qsoDate = "20240131";
    std::string timeOn = "1230";
    std::string band = "20M";
    std::string mode = "CW";
    std::string rstSent = "599";
    std::string comment = "TNX QSO";
    std::string programId = "MyLogger";
};

std::optional<CheckedRequest> import(const ImportArgs &a)
{
    return telvane::checkImportLog(a.user, a.password, a.callTo, a.qsoDate, a.timeOn, a.band,
                                   a.mode, a.rstSent, a.comment, a.programId);
}

struct VerifyCase {
    const char *name;
    VerifyArgs args;
    // True when the check yields a request, false when it returns an empty optional.
    bool taken;
};

void PrintTo(const VerifyCase &c, std::ostream *out) { *out << c.name; }

class VerifyQSOChecks : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyQSOChecks, refuseAnyArgumentThatFails)
{
    EXPECT_EQ(verify(GetParam().args).has_value(), GetParam().taken);
}

// Starts from fresh defaults on each call, so cases do not affect one another. The parameter is a
// plain function pointer, which a lambda converts to only if it captures nothing.
VerifyArgs withVerify(void (*change)(VerifyArgs &))
{
    VerifyArgs args;
    change(args);
    return args;
}

// A call needs at least 3 characters and may have up to 259; 260 is refused. The date has a length
// limit too: 8 valid digits and 252 more characters make 260, which is refused although the digit
// rules look only at the first eight. "31012024" fails because its first digit is above 2.
INSTANTIATE_TEST_SUITE_P(Cases, VerifyQSOChecks, ::testing::Values(
    VerifyCase{"allValid", {}, true},
    VerifyCase{"shortCallFrom", withVerify([](VerifyArgs &a) { a.callFrom = "N0"; }), false},
    VerifyCase{"shortCallTo", withVerify([](VerifyArgs &a) { a.callTo = "DL"; }), false},
    VerifyCase{"threeCharacterCalls", withVerify([](VerifyArgs &a) { a.callFrom = a.callTo = "K1A"; }), true},
    VerifyCase{"badDate", withVerify([](VerifyArgs &a) { a.qsoDate = "31012024"; }), false},
    VerifyCase{"badBand", withVerify([](VerifyArgs &a) { a.band = "24CM"; }), false},
    VerifyCase{"lowerCaseMode", withVerify([](VerifyArgs &a) { a.mode = "ssb"; }), false},
    VerifyCase{"emptyMode", withVerify([](VerifyArgs &a) { a.mode = ""; }), false},
    VerifyCase{"callOfSlotSize", withVerify([](VerifyArgs &a) { a.callTo = std::string(259, 'K'); }), true},
    VerifyCase{"callBeyondSlot", withVerify([](VerifyArgs &a) { a.callTo = std::string(260, 'K'); }), false},
    VerifyCase{"dateTailBeyondSlot", withVerify([](VerifyArgs &a) { a.qsoDate += std::string(252, 'x'); }), false}),
    [](const auto &info) { return std::string(info.param.name); });

struct ImportCase {
    const char *name;
    ImportArgs args;
    bool taken;
};

void PrintTo(const ImportCase &c, std::ostream *out) { *out << c.name; }

class ImportLogChecks : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportLogChecks, refuseAnyArgumentThatFails)
{
    EXPECT_EQ(import(GetParam().args).has_value(), GetParam().taken);
}

ImportArgs withImport(void (*change)(ImportArgs &))
{
    ImportArgs args;
    change(args);
    return args;
}

// The limits differ by field: a comment may have 260 characters, while a password or program ID of
// 260 is already too long. The time is tested for length only, so "abc" passes and "12" does not.
// A satellite band needs its mode letter: "SAT L" is taken and "SAT" is not.
INSTANTIATE_TEST_SUITE_P(Cases, ImportLogChecks, ::testing::Values(
    ImportCase{"allValid", {}, true},
    ImportCase{"shortUser", withImport([](ImportArgs &a) { a.user = "N0"; }), false},
    ImportCase{"emptyPassword", withImport([](ImportArgs &a) { a.password = ""; }), false},
    ImportCase{"oneCharacterPassword", withImport([](ImportArgs &a) { a.password = "x"; }), true},
    ImportCase{"shortCallTo", withImport([](ImportArgs &a) { a.callTo = "DL"; }), false},
    ImportCase{"badDate", withImport([](ImportArgs &a) { a.qsoDate = "2024013"; }), false},
    ImportCase{"shortTimeOn", withImport([](ImportArgs &a) { a.timeOn = "12"; }), false},
    ImportCase{"anyThreeCharacterTimeOn", withImport([](ImportArgs &a) { a.timeOn = "abc"; }), true},
    ImportCase{"satelliteModeL", withImport([](ImportArgs &a) { a.band = "SAT L"; }), true},
    ImportCase{"badBand", withImport([](ImportArgs &a) { a.band = "SAT"; }), false},
    ImportCase{"badMode", withImport([](ImportArgs &a) { a.mode = "PSK"; }), false},
    ImportCase{"shortRst", withImport([](ImportArgs &a) { a.rstSent = "5"; }), false},
    ImportCase{"emptyComment", withImport([](ImportArgs &a) { a.comment = ""; }), true},
    ImportCase{"commentOf260", withImport([](ImportArgs &a) { a.comment = std::string(260, 'c'); }), true},
    ImportCase{"commentOf261", withImport([](ImportArgs &a) { a.comment = std::string(261, 'c'); }), false},
    ImportCase{"passwordBeyondSlot", withImport([](ImportArgs &a) { a.password = std::string(260, 'p'); }), false},
    ImportCase{"programIdBeyondSlot", withImport([](ImportArgs &a) { a.programId = std::string(260, 'p'); }), false},
    ImportCase{"emptyProgramId", withImport([](ImportArgs &a) { a.programId = ""; }), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RequestChecks, ofTheShortRequestsNeedThreeCharacterNamesAndAPassword)
{
    EXPECT_TRUE(telvane::checkGetQSLRoute("K1A"));
    EXPECT_FALSE(telvane::checkGetQSLRoute("K1"));
    // The slot limit holds for this request too: 260 characters are one too many.
    EXPECT_FALSE(telvane::checkGetQSLRoute(std::string(260, 'K')));
    EXPECT_TRUE(telvane::checkValidateUser("K1A", "x"));
    EXPECT_FALSE(telvane::checkValidateUser("K1", "x"));
    EXPECT_FALSE(telvane::checkValidateUser("K1A", ""));
}

TEST(CheckedRequests, carryTheMappedBandAndTheDefaultProgramId)
{
    // "sat a" is mapped to the band "2M", so the lookup ignores case. The date keeps its tail:
    // only the first eight characters are checked, but the whole text is carried on.
    ImportArgs args;
    args.band = "sat a";
    args.programId = "";
    args.qsoDate = "20240131xyz";
    const std::optional<CheckedRequest> request = import(args);
    // Has to be fatal, because the lines below dereference the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->operation, ServiceOperation::ImportLog);
    EXPECT_EQ(request->values.band, "2M");
    EXPECT_EQ(request->values.programId, "Tarvik");
    EXPECT_EQ(request->values.qsoDate, "20240131xyz");
    EXPECT_EQ(request->values.mode, "CW");
}

TEST(CheckedRequests, storeOnlyTheSlotsOfTheirOperation)
{
    // Three requests are stored one after another in the same object, and each may overwrite only
    // the slots that its own operation uses.
    RequestSlots slots;
    VerifyArgs first;
    // The optional is dereferenced without a test, so the defaults of VerifyArgs and ImportArgs
    // must stay valid for this test to run.
    verify(first)->storeInto(slots);
    // The underscore keeps the variable from hiding the function import(), which the next line
    // calls.
    ImportArgs import_;
    import(import_)->storeInto(slots);
    telvane::checkGetQSLRoute("W1AW")->storeInto(slots);

    EXPECT_EQ(slots.callsignFrom, "N0CALL"); // left by VerifyQSO; ImportLog has no such slot
    // GetQSLRoute keeps its call in the callsignTo slot, so it replaces the "DL1ABC" that the two
    // earlier requests stored there.
    EXPECT_EQ(slots.callsignTo, "W1AW");
    EXPECT_EQ(slots.kardoUser, "N0CALL");
    EXPECT_EQ(slots.qslComment, "TNX QSO");
    // Stored by ImportLog and left alone by GetQSLRoute, which came last.
    EXPECT_EQ(slots.band, "20M");
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "kardoservice.h"

#include <gtest/gtest.h>

using namespace kardosim;

namespace {

// Both parameters are taken by value and moved on, so callers can pass braced lists without a
// second copy of the strings.
ServiceCall call(std::string operation, std::vector<std::pair<std::string, std::string>> arguments)
{
    return {std::move(operation), std::move(arguments)};
}

// A complete upload that the service accepts as it stands. A test changes only the field it is
// about, so a different answer can be put down to that field.
struct Upload {
    std::string user = "N0CALL";
    std::string password = "kardo-demo";
    std::string callTo = "DL1ABC";
    std::string date = "20240102";
    std::string timeOn = "1200";
    std::string band = "20M";
    std::string mode = "SSB";
    std::string rst = "59";
    std::string comment = "tnx";

    // The call is built from the fields as they are at that moment, so a field changed after one
    // request takes effect in the next one from the same object.
    ServiceCall request() const
    {
        return call("ImportLog",
                    {{"KardoUser", user},
                     {"KardoPswd", password},
                     {"CallsignTo", callTo},
                     {"QSODate", date},
                     {"TimeOn", timeOn},
                     {"Band", band},
                     {"Mode", mode},
                     {"RSTSent", rst},
                     {"QSLComment", comment},
                     {"ProgramID", "Tarvik"}});
    }
};

// `from` is the station that uploaded the card and `to` is the one named on it. No time is sent,
// so a contact is looked up by these five values alone.
ServiceCall verify(std::string from, std::string to, std::string date, std::string band, std::string mode)
{
    return call("VerifyQSO",
                {{"CallsignFrom", from}, {"CallsignTo", to}, {"QSODate", date}, {"Band", band}, {"Mode", mode}});
}

ServiceCall route(std::string callsign)
{
    return call("GetQSLRoute", {{"Callsign", callsign}});
}

// GoogleTest builds a new fixture for each test, so every test starts with no cards stored. The
// second account is entered in lower case on purpose.
class ServiceTest : public testing::Test {
protected:
    KardoService m_service{{demoAccount(), {"dl2xyz", "secret"}}};
};

} // namespace

struct LoginCase {
    const char *name;
    std::string user;
    std::string password;
    std::string answer;
};

// GoogleTest finds this by argument-dependent lookup, so it has to be in the same namespace as
// LoginCase. Failures then show the name of the case and not a dump of its members.
void PrintTo(const LoginCase &c, std::ostream *out)
{
    *out << c.name;
}

class ValidateUser : public testing::TestWithParam<LoginCase> { };

// The call is compared without regard to case and the password exactly. The answer gives the call
// in upper case however it was written: the account "dl2xyz" is reported as DL2XYZ, and a login as
// "n0call" as N0CALL.
TEST_P(ValidateUser, acceptsOnlyAKnownCallWithItsPassword)
{
    KardoService service({demoAccount(), {"dl2xyz", "secret"}});
    const ServiceCall request
        = call("ValidateUser", {{"KardoUser", GetParam().user}, {"KardoPswd", GetParam().password}});
    EXPECT_EQ(service.answer(request), GetParam().answer);
}

// The lambda turns the name of each case into the end of the test's name, so the names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Logins, ValidateUser,
    testing::Values(LoginCase{"demoAccount", "N0CALL", "kardo-demo", "OK: user N0CALL is valid"},
                    LoginCase{"callInLowerCase", "n0call", "kardo-demo", "OK: user N0CALL is valid"},
                    LoginCase{"secondAccount", "DL2XYZ", "secret", "OK: user DL2XYZ is valid"},
                    LoginCase{"passwordOfAnotherAccount", "N0CALL", "secret", "Error: invalid login"},
                    LoginCase{"passwordInOtherCase", "N0CALL", "Kardo-Demo", "Error: invalid login"},
                    LoginCase{"unknownCall", "K1ABC", "kardo-demo", "Error: invalid login"},
                    LoginCase{"emptyLogin", "", "", "Error: invalid login"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServiceTest, storesACardOnceAndAnswersTheSecondUploadAsDuplicate)
{
    const Upload upload;
    EXPECT_EQ(m_service.answer(upload.request()), "Result: OK, QSO with DL1ABC stored");
    EXPECT_EQ(m_service.answer(upload.request()), "Error: duplicate QSO with DL1ABC");
    // The refused second upload must not have added a card.
    EXPECT_EQ(m_service.storedCards(), 1u);
}

// `change` is a plain function pointer, so the lambdas in the list below cannot capture anything.
// `duplicate` says whether the changed upload still counts as the same contact.
struct DuplicateCase {
    const char *name;
    void (*change)(Upload &);
    bool duplicate;
};

void PrintTo(const DuplicateCase &c, std::ostream *out)
{
    *out << c.name;
}

class UploadKey : public testing::TestWithParam<DuplicateCase> { };

TEST_P(UploadKey, decidesWhetherASecondUploadIsADuplicate)
{
    KardoService service({demoAccount(), {"DL2XYZ", "secret"}});
    Upload second;
    // An ASSERT and not an EXPECT, because without a stored first card the second answer would say
    // nothing about duplicates.
    ASSERT_EQ(service.answer(second.request()), "Result: OK, QSO with DL1ABC stored");
    GetParam().change(second);
    const std::string answer = service.answer(second.request());
    // rfind() with position 0 can match only at the start, so this tests for a prefix. The call
    // that follows is left out because some cases change it. The full answer is printed on
    // failure.
    EXPECT_EQ(answer.rfind("Error: duplicate QSO with ", 0) == 0, GetParam().duplicate) << answer;
}

// Taken together, the cases fix what makes a contact unique: the user, the other call, the date,
// the time, the band and the mode. The comment and the report do not count, and neither does the
// case of the call or the band.
INSTANTIATE_TEST_SUITE_P(Uploads, UploadKey,
                         testing::Values(DuplicateCase{"otherCallTo", [](Upload &u) { u.callTo = "DL1ABD"; }, false},
                                         DuplicateCase{"otherDate", [](Upload &u) { u.date = "20240103"; }, false},
                                         DuplicateCase{"otherTimeOn", [](Upload &u) { u.timeOn = "1201"; }, false},
                                         DuplicateCase{"otherBand", [](Upload &u) { u.band = "40M"; }, false},
                                         DuplicateCase{"otherMode", [](Upload &u) { u.mode = "CW"; }, false},
                                         DuplicateCase{"otherUser",
                                                       [](Upload &u) {
                                                           // User and password change together. With the old
                                                           // password the answer would be an invalid login,
                                                           // which is not a duplicate either, and the case
                                                           // would pass without testing the key.
                                                           u.user = "DL2XYZ";
                                                           u.password = "secret";
                                                       },
                                                       false},
                                         DuplicateCase{"otherComment", [](Upload &u) { u.comment = "73"; }, true},
                                         DuplicateCase{"otherReport", [](Upload &u) { u.rst = "599"; }, true},
                                         DuplicateCase{"callAndBandInLowerCase",
                                                       [](Upload &u) {
                                                           u.callTo = "dl1abc";
                                                           u.band = "20m";
                                                       },
                                                       true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServiceTest, uploadWithAWrongPasswordIsRefusedAndStoresNothing)
{
    Upload upload;
    upload.password = "guess";
    EXPECT_EQ(m_service.answer(upload.request()), "Error: invalid login");
    EXPECT_EQ(m_service.storedCards(), 0u);
    // A second look from outside: a stored card would have turned this route to "direct".
    EXPECT_EQ(m_service.answer(route("DL1ABC")), "QSL route of DL1ABC: via bureau");
}

TEST_F(ServiceTest, verifyConfirmsOnlyAContactTheSenderUploaded)
{
    ASSERT_EQ(m_service.answer(Upload{}.request()), "Result: OK, QSO with DL1ABC stored");

    EXPECT_EQ(m_service.answer(verify("N0CALL", "DL1ABC", "20240102", "20M", "SSB")),
              "OK: QSO N0CALL - DL1ABC on 20240102 20M SSB is confirmed");
    // Lower case finds the same card, and the answer repeats the values as the request wrote them,
    // unlike ValidateUser, which answers in upper case.
    EXPECT_EQ(m_service.answer(verify("n0call", "dl1abc", "20240102", "20m", "ssb")),
              "OK: QSO n0call - dl1abc on 20240102 20m ssb is confirmed");
    // Each of these departs from the stored card in one respect: the direction is swapped, the
    // sender is another account, or the date, the band or the mode differs.
    const ServiceCall misses[]
        = {verify("DL1ABC", "N0CALL", "20240102", "20M", "SSB"), verify("DL2XYZ", "DL1ABC", "20240102", "20M", "SSB"),
           verify("N0CALL", "DL1ABC", "20240103", "20M", "SSB"), verify("N0CALL", "DL1ABC", "20240102", "40M", "SSB"),
           verify("N0CALL", "DL1ABC", "20240102", "20M", "CW")};
    for (const ServiceCall &miss : misses)
        EXPECT_EQ(m_service.answer(miss), "Error: no matching QSO")
            << miss.argument("CallsignFrom") << " " << miss.argument("QSODate");
}

TEST_F(ServiceTest, routeIsDirectForCallsOnStoredCardsAndViaBureauOtherwise)
{
    // Having an account is not enough for a direct route, as N0CALL has one but no card is stored
    // yet.
    EXPECT_EQ(m_service.answer(route("N0CALL")), "QSL route of N0CALL: via bureau");
    ASSERT_EQ(m_service.answer(Upload{}.request()), "Result: OK, QSO with DL1ABC stored");

    EXPECT_EQ(m_service.answer(route("DL1ABC")), "QSL route of DL1ABC: direct");
    // One card makes the route direct for both of its calls, the sender's as well as the
    // receiver's. The call is matched without regard to case and repeated as it was asked for.
    EXPECT_EQ(m_service.answer(route("n0call")), "QSL route of n0call: direct");
    EXPECT_EQ(m_service.answer(route("K1XYZ")), "QSL route of K1XYZ: via bureau");
}

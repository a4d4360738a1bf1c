// SPDX-License-Identifier: GPL-3.0-or-later
#include "kardoservice.h"

#include <algorithm>

namespace kardosim {

namespace {

// Only the ASCII letters a to z change, whatever the locale; digits and UTF-8 bytes pass as they
// are, so "n0call/p" becomes "N0CALL/P".
std::string upper(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c); });
    return result;
}

constexpr std::string_view invalidLogin = "Error: invalid login";

} // namespace

Account demoAccount()
{
    return {"N0CALL", "kardo-demo"};
}

// An argument that was sent empty and one that was not sent look the same to the caller. Names are
// matched with regard to case.
std::string ServiceCall::argument(std::string_view name) const
{
    for (const auto &[key, value] : arguments)
        if (key == name)
            return value;
    return {};
}

KardoService::KardoService(std::vector<Account> accounts)
    : m_accounts(std::move(accounts))
{
    // Folded once here, so that login() can compare with the upper-cased user. The list does not
    // change after this, which is why login() reads it without the mutex and may return a pointer
    // into it.
    for (Account &account : m_accounts)
        account.call = upper(account.call);
}

bool KardoService::isOperation(std::string_view name)
{
    // A new operation has to be added both here and in answer(), which picks the handler by the
    // same names.
    return name == "VerifyQSO" || name == "GetQSLRoute" || name == "ImportLog" || name == "ValidateUser";
}

std::string KardoService::answer(const ServiceCall &call)
{
    if (call.operation == "ValidateUser")
        return validateUser(call);
    if (call.operation == "ImportLog")
        return importLog(call);
    if (call.operation == "VerifyQSO")
        return verifyQso(call);
    if (call.operation == "GetQSLRoute")
        return qslRoute(call);
    return "Error: unknown operation " + call.operation;
}

std::size_t KardoService::storedCards() const
{
    std::lock_guard lock(m_mutex);
    return m_cards.size();
}

// The call sign matches in either case, the password only exactly. Null means that no account
// matched.
const Account *KardoService::login(const ServiceCall &call) const
{
    const std::string user = upper(call.argument("KardoUser"));
    const std::string password = call.argument("KardoPswd");
    for (const Account &account : m_accounts)
        if (account.call == user && account.password == password)
            return &account;
    return nullptr;
}

std::string KardoService::validateUser(const ServiceCall &call) const
{
    const Account *account = login(call);
    if (!account)
        return std::string(invalidLogin);
    return "OK: user " + account->call + " is valid";
}

std::string KardoService::importLog(const ServiceCall &call)
{
    const Account *account = login(call);
    if (!account)
        return std::string(invalidLogin);

    // The sender comes from the account and so is upper case; the other fields stay as they were
    // sent, and a missing one is stored empty.
    Card card{account->call,
              call.argument("CallsignTo"),
              call.argument("QSODate"),
              call.argument("TimeOn"),
              call.argument("Band"),
              call.argument("Mode"),
              call.argument("RSTSent"),
              call.argument("QSLComment"),
              call.argument("ProgramID")};
    const std::string callTo = upper(card.callTo);
    // Only the upload key holds the time. Two uploads for the same station, day, band and mode at
    // 1200 and 1215 give two cards but one contact, and verifyQso() can then look a contact up
    // without a time.
    UploadKey key{card.sender, callTo, card.qsoDate, card.timeOn, upper(card.band), upper(card.mode)};
    ContactKey contact{card.sender, callTo, card.qsoDate, upper(card.band), upper(card.mode)};

    // The duplicate check and the inserts share one lock; otherwise two threads with the same key
    // could both pass the check.
    std::lock_guard lock(m_mutex);
    if (m_cards.count(key))
        return "Error: duplicate QSO with " + card.callTo;
    const std::string answer = "Result: OK, QSO with " + card.callTo + " stored";
    m_contacts.insert(std::move(contact));
    m_callsWithCards.insert(card.sender);
    m_callsWithCards.insert(callTo);
    // Comes last because it moves the card away, while the answer and the inserts above still read
    // its fields.
    m_cards.emplace(std::move(key), std::move(card));
    return answer;
}

std::string KardoService::verifyQso(const ServiceCall &call) const
{
    const std::string from = call.argument("CallsignFrom");
    const std::string to = call.argument("CallsignTo");
    const std::string date = call.argument("QSODate");
    const std::string band = call.argument("Band");
    const std::string mode = call.argument("Mode");
    // The fields must stand in the order importLog() uses, sender first: a card sent by A to B is
    // found from A to B, not from B to A.
    ContactKey contact{upper(from), upper(to), date, upper(band), upper(mode)};

    std::lock_guard lock(m_mutex);
    if (!m_contacts.count(contact))
        return "Error: no matching QSO";
    return "OK: QSO " + from + " - " + to + " on " + date + " " + band + " " + mode + " is confirmed";
}

std::string KardoService::qslRoute(const ServiceCall &call) const
{
    const std::string callsign = call.argument("Callsign");
    std::lock_guard lock(m_mutex);
    // importLog() enters both ends of a card, so one card from A to B makes the route direct for
    // both.
    const bool direct = m_callsWithCards.count(upper(callsign)) > 0;
    return "QSL route of " + callsign + (direct ? ": direct" : ": via bureau");
}

} // namespace kardosim

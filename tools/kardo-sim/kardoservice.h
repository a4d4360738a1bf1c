// SPDX-License-Identifier: GPL-3.0-or-later
// The Kardo service's behaviour: accounts, stored cards and the answers of the
// four operations, kept in memory for the life of the process.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kardosim {

struct Account {
    std::string call; // upper case
    std::string password;
};

// The account every run has unless accounts are given on the command line.
Account demoAccount();

// One request as the service reads it: the operation and its arguments in the
// order they arrived, entities already decoded.
struct ServiceCall {
    std::string operation;
    std::vector<std::pair<std::string, std::string>> arguments;

    // The first argument of that name; empty when it is absent.
    std::string argument(std::string_view name) const;
};

class KardoService {
public:
    explicit KardoService(std::vector<Account> accounts);

    // VerifyQSO, GetQSLRoute, ImportLog or ValidateUser.
    static bool isOperation(std::string_view name);

    // The result text of one call of a known operation. Safe to call from
    // several threads at once.
    std::string answer(const ServiceCall &call);

    std::size_t storedCards() const;

private:
    struct Card {
        std::string sender;
        std::string callTo;
        std::string qsoDate;
        std::string timeOn;
        std::string band;
        std::string mode;
        std::string rstSent;
        std::string comment;
        std::string programId;
    };
    // Call signs, bands and modes compare without regard to case.
    using UploadKey = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
    using ContactKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;

    const Account *login(const ServiceCall &call) const;
    std::string validateUser(const ServiceCall &call) const;
    std::string importLog(const ServiceCall &call);
    std::string verifyQso(const ServiceCall &call) const;
    std::string qslRoute(const ServiceCall &call) const;

    std::vector<Account> m_accounts;
    mutable std::mutex m_mutex;
    std::map<UploadKey, Card> m_cards;
    std::set<ContactKey> m_contacts;
    std::set<std::string> m_callsWithCards;
};

} // namespace kardosim

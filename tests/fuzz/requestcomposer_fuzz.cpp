// SPDX-License-Identifier: GPL-3.0-or-later
// The argument checks of the four requests, the proxy setting and the
// composer. The input's first byte picks the request and the service host;
// the rest is up to twelve arguments divided by the byte 0x1F: the request's
// own arguments in the order of its function, then the proxy host and port.
// A request that passes its checks must compose to one well-formed HTTP
// request whose values cannot add markup or header lines.
#include "composer.h"
#include "fuzzcheck.h"
#include "requestslots.h"

#include <telvane/vocabulary.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace telvane;

constexpr std::array<std::string_view, 3> ServiceHosts = {"www.kardo.example", "127.0.0.1:18080", "kardo"};

std::vector<std::string_view> split(std::string_view input)
{
    std::vector<std::string_view> fields;
    while (fields.size() < 12) {
        const std::size_t at = input.find('\x1f');
        fields.push_back(input.substr(0, at));
        if (at == std::string_view::npos)
            break;
        input.remove_prefix(at + 1);
    }
    fields.resize(12);
    return fields;
}

std::optional<CheckedRequest> check(ServiceOperation operation, const std::vector<std::string_view> &a)
{
    switch (operation) {
    case ServiceOperation::VerifyQSO:
        return checkVerifyQSO(a[0], a[1], a[2], a[3], a[4]);
    case ServiceOperation::GetQSLRoute:
        return checkGetQSLRoute(a[0]);
    case ServiceOperation::ImportLog:
        return checkImportLog(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    case ServiceOperation::ValidateUser:
        return checkValidateUser(a[0], a[1]);
    }
    return std::nullopt;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

std::size_t countOf(std::string_view text, char c)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// Every slot filled with a plain value: the markup any request must have.
RequestSlots plainSlots()
{
    RequestSlots s;
    for (std::string *slot : {&s.kardoUser, &s.kardoPswd, &s.callsignFrom, &s.callsignTo, &s.qsoDate, &s.timeOn,
                              &s.band, &s.mode, &s.rstSent, &s.qslComment, &s.programId})
        *slot = "x";
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto operation = static_cast<ServiceOperation>(data[0] & 3);
    const ServiceEndpoint endpoint = ServiceEndpoint::forHost(std::string(ServiceHosts[(data[0] >> 2) % ServiceHosts.size()]));
    const std::vector<std::string_view> fields = split(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));

    (void)isValidDate(fields[0]);
    const std::optional<CheckedRequest> request = check(operation, fields);
    const ProxySetting proxy = proxyFromGate(fields[10], fields[11]);
    if (!request)
        return 0;
    FUZZ_CHECK(request->operation == operation);

    RequestSlots slots;
    request->storeInto(slots);
    const ComposedRequest composed = composeRequest(operation, slots, endpoint, proxy);
    const std::string_view text = composed.text;

    FUZZ_CHECK(text.starts_with("POST "));
    const std::size_t headEnd = text.find("\r\n\r\n");
    FUZZ_CHECK(headEnd != std::string_view::npos);
    const std::string_view head = text.substr(0, headEnd + 2);
    const std::string_view body = text.substr(headEnd + 4);

    // No argument reaches the head, so its lines are those of the endpoint.
    for (char c : head)
        FUZZ_CHECK((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n');
    FUZZ_CHECK(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") != std::string_view::npos);

    // Values are escaped and re-encoded: the body is UTF-8 text without
    // control characters, and has exactly the markup of plain values.
    FUZZ_CHECK(isValidUtf8(body));
    for (char c : body)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n');
    const std::string plain = composeRequest(operation, plainSlots(), endpoint, proxy).text;
    const std::string_view plainBody = std::string_view(plain).substr(plain.find("\r\n\r\n") + 4);
    FUZZ_CHECK(countOf(body, '<') == countOf(plainBody, '<'));
    FUZZ_CHECK(countOf(body, '>') == countOf(plainBody, '>'));

    // The shown copy differs from the sent text only in the password.
    const bool hasPassword = operation == ServiceOperation::ImportLog || operation == ServiceOperation::ValidateUser;
    if (hasPassword) {
        const std::string open = "<KardoPswd>";
        const std::size_t at = text.find(open) + open.size();
        const std::size_t end = text.find("</KardoPswd>", at);
        std::string expected(text);
        expected.replace(at, end - at, "********");
        FUZZ_CHECK(composed.maskedText == expected);
    } else {
        FUZZ_CHECK(composed.maskedText == composed.text);
    }
    FUZZ_CHECK(composed.connectPort >= 0);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "composer.h"

#include "numbers.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace telvane {

namespace {

constexpr std::string_view CrLf = "\r\n";

// Decides which of the two readings xmlValue uses, so a single bad byte turns the whole value into
// the other reading. The lead byte fixes the sequence length, the payload bits and the smallest
// code point that length may carry; the following bytes add six bits each. An empty text counts as
// valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t minimum;
        std::uint32_t code;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the inner loop, which reads up to length - 1 bytes ahead; a sequence
        // cut off by the end of the text is refused here.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The minimum refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80.
        // Surrogates and values above 0x10FFFF are no characters either.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The length of the UTF-8 sequence that starts with lead, in a valid text.
std::size_t sequenceLength(unsigned char lead)
{
    // Plain comparisons are enough only because the text has passed isValidUtf8; a stray
    // continuation byte such as 0x85 would be taken for a two-byte lead.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// U+FDD0 to U+FDEF and the last two code points of every plane (U+FFFE,
// U+FFFF, U+1FFFE ...): XML 1.0 refuses the first two and discourages all.
bool isNoncharacter(std::string_view sequence)
{
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. EF BF BE thus starts with 0x0F and ends as 0xFFFE.
    std::uint32_t code = static_cast<unsigned char>(sequence[0]) & (0xFF >> (sequence.size() + 1));
    for (std::size_t k = 1; k < sequence.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    // Masking with 0xFFFE drops the plane and the lowest bit, so one comparison covers the last
    // pair of every plane: 0x1FFFF becomes 0xFFFE.
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

// Quotes stay as they are, because the result is placed between tags and not inside an attribute.
void appendEscaped(std::string &out, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
    }
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
        out += ' ';
    else
        out += c;
}

// "name:port" gives the port; anything else keeps the default.
std::pair<std::string, int> splitPort(const std::string &host, int defaultPort)
{
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos || colon + 1 == host.size())
        return {host, defaultPort};
    long port = 0;
    for (std::size_t i = colon + 1; i < host.size(); ++i) {
        const char c = host[i];
        if (c < '0' || c > '9')
            return {host, defaultPort};
        // Digits stop being added once the value has passed 65535, so a long digit string cannot
        // overflow; the largest value reached is 655359. The loop still runs on to check that the
        // rest are digits.
        if (port <= 65535)
            port = port * 10 + (c - '0');
    }
    // Every port that is too large becomes 65536, so "name:70000" stays recognisably out of range
    // instead of wrapping to some valid port.
    return {host.substr(0, colon), static_cast<int>(port > 65535 ? 65536 : port)};
}

void appendElement(std::string &body, std::string_view name, std::string_view value)
{
    body += '<';
    body += name;
    body += '>';
    body += xmlValue(value);
    body += "</";
    body += name;
    body += '>';
    body += CrLf;
}

std::string composeBody(ServiceOperation operation, const RequestSlots &slots,
                        const std::string &xmlNamespace)
{
    std::string body;
    body += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    body += "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
            " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n";
    body += "<soap:Body>\r\n";
    const std::string_view name = operationName(operation);
    body += '<';
    body += name;
    body += " xmlns=\"";
    body += xmlNamespace;
    body += "\">\r\n";
    // The operation's field table sets both the elements and their order; each entry holds a
    // member pointer that picks its value out of the slots.
    for (const OperationField &field : operationFields(operation))
        appendElement(body, field.element, slots.*field.slot);
    body += "</";
    body += name;
    body += '>';
    // VerifyQSO and ImportLog close their element without a line break, the others with one.
    if (operation == ServiceOperation::GetQSLRoute || operation == ServiceOperation::ValidateUser)
        body += CrLf;
    body += "</soap:Body>\r\n";
    body += "</soap:Envelope>\r\n";
    return body;
}

// Works on its own copy, so the text to be sent keeps the real password. A password cannot end the
// search early, since xmlValue has turned each < in it into an entity. Operations without this
// element come back unchanged.
std::string maskPassword(std::string text)
{
    constexpr std::string_view open = "<KardoPswd>";
    constexpr std::string_view close = "</KardoPswd>";
    const std::size_t start = text.find(open);
    if (start == std::string::npos)
        return text;
    const std::size_t from = start + open.size();
    const std::size_t to = text.find(close, from);
    if (to == std::string::npos)
        return text;
    text.replace(from, to - from, "********");
    return text;
}

} // namespace

ServiceEndpoint ServiceEndpoint::forHost(std::string host)
{
    ServiceEndpoint endpoint;
    const std::size_t dot = host.find('.');
    endpoint.domain = dot == std::string::npos ? host : host.substr(dot + 1);
    endpoint.xmlNamespace = "http://" + host + "/webservices/";
    endpoint.host = std::move(host);
    return endpoint;
}

ProxySetting proxyFromGate(std::string_view host, std::string_view port)
{
    constexpr std::size_t hostCapacity = 259;
    // Port 0 means that no usable port was given; composeRequest replaces it with 80.
    ProxySetting proxy{{}, 0};
    if (host.size() < 8 || host.size() > hostCapacity || port.empty())
        return proxy;
    proxy.host = host;
    const ParsedNumber number = readNumber(port, 10);
    if (number.value > 0)
        proxy.port = number.value;
    return proxy;
}

const char *operationName(ServiceOperation operation)
{
    switch (operation) {
    case ServiceOperation::VerifyQSO: return "VerifyQSO";
    case ServiceOperation::GetQSLRoute: return "GetQSLRoute";
    case ServiceOperation::ImportLog: return "ImportLog";
    case ServiceOperation::ValidateUser: return "ValidateUser";
    }
    return "";
}

std::string xmlValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    if (isValidUtf8(value)) {
        for (std::size_t i = 0; i < value.size();) {
            const std::size_t length = sequenceLength(static_cast<unsigned char>(value[i]));
            const std::string_view sequence = value.substr(i, length);
            if (length == 1)
                appendEscaped(out, value[i]);
            else if (isNoncharacter(sequence))
                out += ' ';
            else
                out += sequence;
            i += length;
        }
        return out;
    }
    // Each Latin-1 byte equals its code point, so two UTF-8 bytes suffice for the upper half: 0xE9
    // becomes C3 A9.
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            appendEscaped(out, c);
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

ComposedRequest composeRequest(ServiceOperation operation, const RequestSlots &slots,
                               const ServiceEndpoint &endpoint, const ProxySetting &proxy,
                               bool secure)
{
    ComposedRequest request;
    // More than 7 characters is the same limit proxyFromGate applies, so a shorter proxy host
    // means a direct connection.
    const std::string &hostName = proxy.host.size() > 7 ? proxy.host : endpoint.host;
    std::string target;
    if (secure) {
        request.secure = true;
        auto [serviceName, servicePort] = splitPort(endpoint.host, 443);
        auto [proxyName, proxyPort] = splitPort(hostName, proxy.port > 0 ? proxy.port : 80);
        // The proxy set to the service host itself is how a caller switches
        // the proxy off.
        if (proxy.host.size() > 7 && proxy.host != endpoint.host) {
            request.connectHost = std::move(proxyName);
            request.connectPort = proxyPort;
            request.tunnelTarget = serviceName + ':' + std::to_string(servicePort);
        } else {
            request.connectHost = serviceName;
            request.connectPort = servicePort;
        }
        // Moved only after both branches have read serviceName. The certificate name is the
        // service's even when the connection goes to a proxy.
        request.serverName = std::move(serviceName);
    } else {
        std::tie(request.connectHost, request.connectPort) =
            splitPort(hostName, proxy.port > 0 ? proxy.port : 80);
        // A host outside the service's domain is treated as a proxy and gets the absolute target.
        // Without a proxy, hostName is the service host, which contains its own domain, so the
        // plain path is sent.
        if (hostName.find(endpoint.domain) == std::string::npos)
            target = "http://" + endpoint.host;
    }
    target += EndpointPath;

    // Composed before the head, because Content-Length needs its size in bytes after escaping and
    // conversion.
    const std::string body = composeBody(operation, slots, endpoint.xmlNamespace);
    std::string &text = request.text;
    text += "POST " + target + " HTTP/1.1\r\n";
    text += "Host: " + endpoint.host + "\r\n";
    text += "Content-Type: text/xml; charset=utf-8\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Connection: close\r\n";
    // Uses the same namespace and operation name as the body's operation element, so the two must
    // change together.
    text += "SOAPAction: \"" + endpoint.xmlNamespace + operationName(operation) + "\"\r\n";
    text += "\r\n";
    text += body;
    request.maskedText = maskPassword(request.text);
    return request;
}

} // namespace telvane

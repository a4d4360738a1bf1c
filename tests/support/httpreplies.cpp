// SPDX-License-Identifier: GPL-3.0-or-later
#include "httpreplies.h"

#include <cstdio>

namespace tarvik::test {

// Builds HTTP reply text by plain concatenation, from the SOAP body up to a whole response.
// lengthResponse() takes the length from the body it is given, whereas headWithLength() alone can
// announce a length that no body matches.
std::string soapBody(const std::string &answer)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<ImportLogResponse xmlns=\"http://www.kardo.example/webservices/\"><ImportLogResult>"
        + answer + "</ImportLogResult></ImportLogResponse></soap:Body></soap:Envelope>";
}

std::string headWithLength(std::size_t length, std::string_view status)
{
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
        + std::to_string(length) + "\r\n\r\n";
}

std::string lengthResponse(const std::string &body, std::string_view status)
{
    return headWithLength(body.size(), status) + body;
}

std::string chunk(const std::string &data, const std::string &extension)
{
    char size[16];
    std::snprintf(size, sizeof size, "%zx", data.size());
    // Five bytes "hello" give "5\r\nhello\r\n", and 26 bytes give the size "1a". Empty data gives
    // "0\r\n\r\n", which ends a chunked body. An extension must bring its own semicolon.
    return size + extension + "\r\n" + data + "\r\n";
}

} // namespace tarvik::test

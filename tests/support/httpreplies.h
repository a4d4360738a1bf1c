// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP replies as the service, or a peer that misbehaves on purpose, sends
// them: for the scripted peer and for the response reader's tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik::test {

/// The head of a chunked 200 response, up to its blank line.
inline const std::string ChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

/// The SOAP envelope of an ImportLog answer whose result is `answer`, written as given.
std::string soapBody(const std::string &answer);
/// The head of a text/xml response announcing a body of `length` bytes.
std::string headWithLength(std::size_t length, std::string_view status = "200 OK");
/// A whole response: headWithLength() and the body.
std::string lengthResponse(const std::string &body, std::string_view status = "200 OK");
/// One chunk of a chunked body: its size in hex, the extension, and the data.
std::string chunk(const std::string &data, const std::string &extension = "");

} // namespace tarvik::test

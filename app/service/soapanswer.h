// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

/// What a SOAP 1.1 response body says, read with an XML reader.
struct SoapAnswer {
    enum class Kind {
        Text,       ///< a Body without a Fault: text holds its character data
        Fault,      ///< the Body holds a soap:Fault
        Unreadable, ///< not well-formed XML, or not a SOAP envelope with a Body: problem says why
    };
    Kind kind = Kind::Unreadable;
    std::string text;    ///< UTF-8
    std::string problem; ///< in words for the brief log
};

/**
 * Reads body as a SOAP 1.1 envelope. The text is the character data of the
 * elements inside soap:Body (CDATA included, entities resolved); comments,
 * processing instructions, attributes and the soap:Header add nothing. A
 * document type declaration makes the body unreadable: a SOAP message carries
 * none, and its entities could put words where the service wrote none.
 */
SoapAnswer readSoapAnswer(std::string_view body);

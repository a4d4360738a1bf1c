// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a SOAP 1.1 request envelope and writing the .asmx-style answers.
#pragma once

#include "kardoservice.h"

#include <string>
#include <string_view>
#include <variant>

namespace kardosim {

inline constexpr std::string_view SoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// "http://" + host + "/webservices/": the namespace the service's operations
// live in, host as the request's Host header gives it.
std::string serviceNamespace(std::string_view host);

struct SoapFault {
    std::string code; // a qualified name in the envelope namespace: "soap:Client", ...
    std::string text;
};

// Reads an envelope whose Body holds one operation element of the service in
// namespace ns. Child elements of the operation in ns become the arguments,
// their text with entities and character references decoded; anything that is
// not well-formed XML, or not such an envelope, gives the fault to answer.
std::variant<ServiceCall, SoapFault> readRequest(std::string_view body, std::string_view ns);

// The SOAPAction header must name the operation the body holds: the quoted
// namespace followed by the operation's name.
bool soapActionMatches(std::string_view header, std::string_view ns, std::string_view operation);

// <OPResponse xmlns="ns"><OPResult>answer</OPResult></OPResponse> inside a
// SOAP 1.1 envelope, UTF-8, without white space between the elements.
std::string resultEnvelope(std::string_view operation, std::string_view ns, std::string_view answer);

std::string faultEnvelope(const SoapFault &fault);

} // namespace kardosim

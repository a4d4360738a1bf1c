// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the SOAP requests the tests send.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kardosim::test {

inline constexpr std::string_view Soap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// <name>content</name>; content is written as given, markup and entities included.
inline std::string element(std::string_view name, std::string_view content)
{
    return "<" + std::string(name) + ">" + std::string(content) + "</" + std::string(name) + ">";
}

// The operation element in namespace ns around its children.
inline std::string operation(std::string_view name, std::string_view ns, std::initializer_list<std::string> children)
{
    std::string element = "<" + std::string(name) + " xmlns=\"" + std::string(ns) + "\">";
    for (const std::string &child : children)
        element += child;
    return element + "</" + std::string(name) + ">";
}

// A whole request document: XML declaration and envelope around the body content.
inline std::string envelope(std::string_view body, std::string_view envelopeNamespace = Soap11)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<soap:Envelope xmlns:soap=\"" + std::string(envelopeNamespace)
        + "\"><soap:Body>" + std::string(body) + "</soap:Body></soap:Envelope>";
}

inline std::string validateUser(std::string_view ns, std::string_view user, std::string_view password)
{
    return envelope(operation("ValidateUser", ns, {element("KardoUser", user), element("KardoPswd", password)}));
}

} // namespace kardosim::test

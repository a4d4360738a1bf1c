// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a request into the HTTP/1.1 POST that carries its SOAP 1.1 envelope.
#ifndef TELVANE_COMPOSER_H
#define TELVANE_COMPOSER_H

#include "requestslots.h"

#include <string>
#include <string_view>

namespace telvane {

// Where the service lives. host may carry a port ("127.0.0.1:18080").
struct ServiceEndpoint {
    std::string host;
    std::string domain;     // host without its first label; a host without a dot is its own domain
    std::string xmlNamespace; // "http://" + host + "/webservices/"

    static ServiceEndpoint forHost(std::string host);
};

inline constexpr std::string_view EndpointPath = "/WebServices/Telvane.asmx";

// The proxy as SetInternetGate left it; at load no host and port 80.
struct ProxySetting {
    std::string host;
    int port = 80;
};

// The proxy that SetInternetGate(host, port) sets: no host (port 0) when host
// is shorter than 8 or longer than 259 characters or port is empty; the port
// is read as a decimal number and stays 0 unless it is greater than 0.
ProxySetting proxyFromGate(std::string_view host, std::string_view port);

struct ComposedRequest {
    std::string connectHost; // name or dotted address, without a port
    int connectPort = 80;    // may be out of range when the caller gave one
    std::string text;        // head and body as sent
    std::string maskedText;  // the same with the password shown as eight asterisks
    // With the secure transport: the name the service's certificate must carry
    // (the service host without its port), and "host:port" for the proxy's
    // CONNECT when the connection goes through a proxy (else empty).
    bool secure = false;
    std::string serverName;
    std::string tunnelTarget;
};

const char *operationName(ServiceOperation operation);

// The text of a value inside an element: not valid UTF-8 is read as Latin-1,
// control characters XML cannot carry become spaces, and &, < and > are
// escaped.
std::string xmlValue(std::string_view value);

// With secure, the connection goes to the service host's port (443 unless the
// host carries one), or to the proxy, which is asked for a tunnel to it; the
// request target is then always the plain path.
ComposedRequest composeRequest(ServiceOperation operation, const RequestSlots &slots,
                               const ServiceEndpoint &endpoint, const ProxySetting &proxy,
                               bool secure = false);

} // namespace telvane

#endif

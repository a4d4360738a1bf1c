// SPDX-License-Identifier: GPL-3.0-or-later
// Certificates for TLS tests, made with the openssl command in a temporary
// folder (removed by the destructor): a CA, three certificates it signs (one
// for localhost and 127.0.0.1, one for another host name, an expired one for
// localhost), and a self-signed one for localhost that no trust store holds.
// Point SSL_CERT_FILE at caFile() to trust the CA.
#ifndef TARVIK_TESTS_SUPPORT_TESTCERTIFICATES_H
#define TARVIK_TESTS_SUPPORT_TESTCERTIFICATES_H

#include <string>

namespace tarvik::test {

class TestCertificates {
public:
    struct Pair {
        std::string certificate; // PEM file
        std::string key;         // PEM file
    };

    // Throws std::runtime_error when openssl fails.
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates &) = delete;
    TestCertificates &operator=(const TestCertificates &) = delete;

    std::string caFile() const { return m_folder + "/ca.pem"; }
    Pair good() const { return pair("good"); }
    Pair otherHost() const { return pair("other"); }
    Pair expired() const { return pair("expired"); }
    Pair selfSigned() const { return pair("self"); }

    // One set for the whole test program.
    static const TestCertificates &shared();

private:
    Pair pair(const std::string &name) const { return {m_folder + '/' + name + ".pem", m_folder + '/' + name + ".key"}; }

    std::string m_folder;
};

} // namespace tarvik::test

#endif

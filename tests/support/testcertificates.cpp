// SPDX-License-Identifier: GPL-3.0-or-later
#include "testcertificates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tarvik::test {

namespace {

// Builds a set of keys and certificates by running the openssl command in a new folder under /tmp,
// and deletes that folder with the object. Commands go through run(), which turns a nonzero exit
// status into an exception, so a constructed object has had every step succeed. The CA is made
// first because makeSigned() signs with the ca.pem and ca.key it finds in the same folder; the
// self-signed pair needs only its own key.
void run(const std::string &folder, const std::string &command)
{
    const std::string line = "cd '" + folder + "' && " + command + " >>openssl.log 2>&1";
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error("TestCertificates: failed: " + command + " (see " + folder + "/openssl.log)");
}

// An EC key, quick to make.
void makeKey(const std::string &folder, const std::string &name)
{
    run(folder, "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + name + ".key");
}

// A certificate for names signed by the CA, valid for days (-1: expired yesterday).
void makeSigned(const std::string &folder, const std::string &name, const std::string &commonName,
                const std::string &altNames, int days)
{
    makeKey(folder, name);
    {
        // The inner block closes the stream, and so flushes the file, before openssl reads it
        // through -extfile.
        std::ofstream extensions(folder + '/' + name + ".ext");
        extensions << "subjectAltName=" << altNames << "\n"
                   << "basicConstraints=CA:FALSE\n"
                   << "keyUsage=digitalSignature\n"
                   << "extendedKeyUsage=serverAuth\n";
    }
    run(folder, "openssl req -new -key " + name + ".key -subj '/O=Tarvik Test/CN=" + commonName + "' -out " + name
                    + ".csr");
    run(folder, "openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days "
                    + std::to_string(days) + " -extfile " + name + ".ext -out " + name + ".pem");
}

} // namespace

TestCertificates::TestCertificates()
{
    // mkdtemp() writes the final name over the six X, so this must be a writable array, not a
    // pointer to a literal.
    char folder[] = "/tmp/tarvik-certificates-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("TestCertificates: cannot create a temporary folder");
    m_folder = folder;
    // The destructor does not run when the constructor throws, so a failed step has to remove the
    // folder here.
    try {
        makeKey(m_folder, "ca");
        run(m_folder, "openssl req -x509 -new -key ca.key -days 2 -subj '/O=Tarvik Test/CN=Tarvik Test CA'"
                      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
                      " -out ca.pem");
        makeSigned(m_folder, "good", "localhost", "DNS:localhost,IP:127.0.0.1", 2);
        makeSigned(m_folder, "other", "other.example", "DNS:other.example", 2);
        makeSigned(m_folder, "expired", "localhost", "DNS:localhost,IP:127.0.0.1", -1);
        makeKey(m_folder, "self");
        run(m_folder, "openssl req -x509 -new -key self.key -days 2 -subj '/O=Tarvik Test/CN=localhost'"
                      " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -out self.pem");
    } catch (...) {
        // With an error_code remove_all() reports failure without throwing, so the openssl
        // exception is the one that reaches the caller.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        throw;
    }
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

const TestCertificates &TestCertificates::shared()
{
    // Made on the first call and destroyed at normal program exit; if the constructor throws, the
    // next call tries again.
    static const TestCertificates certificates;
    return certificates;
}

} // namespace tarvik::test

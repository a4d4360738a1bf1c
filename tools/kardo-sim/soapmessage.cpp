// SPDX-License-Identifier: GPL-3.0-or-later
#include "soapmessage.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kardosim {

namespace {

constexpr std::string_view SchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view SchemaNamespace = "http://www.w3.org/2001/XMLSchema";

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string utf8(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

SoapFault clientFault(std::string text)
{
    return {"soap:Client", std::move(text)};
}

SoapFault xmlError(const QXmlStreamReader &xml)
{
    return clientFault("malformed XML at line " + std::to_string(xml.lineNumber()) + ", column "
                       + std::to_string(xml.columnNumber()) + ": " + utf8(xml.errorString()));
}

// Positioned on the operation's start element; returns at its end element.
std::variant<ServiceCall, SoapFault> readOperation(QXmlStreamReader &xml, const QString &ns)
{
    const std::string name = utf8(xml.name());
    // Past this check the operation is a name KardoService knows, in the service's own namespace.
    if (xml.namespaceUri() != ns || !KardoService::isOperation(name))
        return clientFault("unknown operation {" + utf8(xml.namespaceUri()) + "}" + name);

    ServiceCall call{name, {}};
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() != ns) {
            // Moves past the element with its children; otherwise the loop would descend and take
            // nested elements for arguments.
            xml.skipCurrentElement();
            continue;
        }
        std::string argument = utf8(xml.name());
        // A child element inside an argument raises a reader error here, which the next check
        // turns into a fault. An empty element gives an empty value.
        const QString value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return xmlError(xml);
        call.arguments.emplace_back(std::move(argument), utf8(value));
    }
    // The loop also ends on malformed XML, so the call may be incomplete here; readRequest()
    // checks for that error before it hands the call on.
    return call;
}

void startEnvelope(QXmlStreamWriter &xml)
{
    xml.writeStartDocument();
    // Namespaces written before a start element are declared on the next one, so all three
    // prefixes land on Envelope.
    xml.writeNamespace(qs(SoapEnvelopeNamespace), QStringLiteral("soap"));
    xml.writeNamespace(qs(SchemaInstanceNamespace), QStringLiteral("xsi"));
    xml.writeNamespace(qs(SchemaNamespace), QStringLiteral("xsd"));
    xml.writeStartElement(qs(SoapEnvelopeNamespace), QStringLiteral("Envelope"));
    xml.writeStartElement(qs(SoapEnvelopeNamespace), QStringLiteral("Body"));
}

std::string finishEnvelope(QXmlStreamWriter &xml, const QByteArray &out)
{
    // Closes every element still open, which is why the callers never end theirs.
    xml.writeEndDocument();
    // The writer ends the document with a line feed; a client that keeps the
    // text outside markup as the answer would take it for part of the result.
    std::string document(out.constData(), std::size_t(out.size()));
    while (!document.empty() && document.back() == '\n')
        document.pop_back();
    return document;
}

} // namespace

std::string serviceNamespace(std::string_view host)
{
    return "http://" + std::string(host) + "/webservices/";
}

std::variant<ServiceCall, SoapFault> readRequest(std::string_view body, std::string_view ns)
{
    // fromRawData() does not copy, so body must stay alive and unchanged while the reader is in
    // use.
    QXmlStreamReader xml(QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    const QString service = qs(ns);

    // A SOAP message carries no document type declaration; refusing it also
    // keeps entity definitions out of the arguments.
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return clientFault("a SOAP message must not hold a document type declaration");
    }
    if (xml.hasError())
        return xmlError(xml);
    if (xml.name() != u"Envelope")
        return clientFault("the root element is not a SOAP Envelope");
    if (xml.namespaceUri() != qs(SoapEnvelopeNamespace))
        return SoapFault{"soap:VersionMismatch", "the Envelope is not in the SOAP 1.1 namespace"};

    // Holds the answer for what has been read so far: no Body, then an empty Body, then the
    // operation's outcome.
    std::variant<ServiceCall, SoapFault> result = clientFault("the Envelope holds no Body");
    bool bodySeen = false;
    while (xml.readNextStartElement()) {
        const bool inEnvelopeNamespace = xml.namespaceUri() == qs(SoapEnvelopeNamespace);
        if (!bodySeen && inEnvelopeNamespace && xml.name() == u"Body") {
            bodySeen = true;
            result = clientFault("the Body holds no operation");
            if (xml.readNextStartElement()) {
                result = readOperation(xml, service);
                // Returns at once because a fault can leave the reader in the middle of the
                // operation, where the loops below would misjudge their depth.
                if (std::holds_alternative<SoapFault>(result))
                    return result;
                // Further elements in the Body are ignored, but must be consumed to reach its end
                // tag, from where the outer loop goes on with the Envelope's children.
                while (xml.readNextStartElement())
                    xml.skipCurrentElement();
            }
            continue;
        }
        xml.skipCurrentElement();
    }
    // Read to the end so that a fault anywhere in the document is seen.
    while (!xml.atEnd())
        xml.readNext();
    // An error outranks a call already read: a document cut off after its operation gives a fault.
    if (xml.hasError())
        return xmlError(xml);
    return result;
}

bool soapActionMatches(std::string_view header, std::string_view ns, std::string_view operation)
{
    // Strips one pair of quotes; an unquoted value is accepted as well.
    if (header.size() >= 2 && header.front() == '"' && header.back() == '"')
        header = header.substr(1, header.size() - 2);
    // The length test comes first: it keeps substr(ns.size()) in range, where a shorter header
    // would make it throw.
    return header.size() == ns.size() + operation.size() && header.substr(0, ns.size()) == ns
        && header.substr(ns.size()) == operation;
}

std::string resultEnvelope(std::string_view operation, std::string_view ns, std::string_view answer)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startEnvelope(xml);
    xml.writeStartElement(qs(operation) + QStringLiteral("Response"));
    // The Result element is written without a prefix and inherits this default namespace.
    xml.writeDefaultNamespace(qs(ns));
    xml.writeTextElement(qs(operation) + QStringLiteral("Result"), qs(answer));
    return finishEnvelope(xml, out);
}

std::string faultEnvelope(const SoapFault &fault)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startEnvelope(xml);
    // No default namespace is declared here, so the children below stay unqualified, as SOAP 1.1
    // has them. The prefix inside fault.code resolves only because startEnvelope() declares
    // "soap".
    xml.writeStartElement(qs(SoapEnvelopeNamespace), QStringLiteral("Fault"));
    xml.writeTextElement(QStringLiteral("faultcode"), qs(fault.code));
    xml.writeTextElement(QStringLiteral("faultstring"), qs(fault.text));
    xml.writeEmptyElement(QStringLiteral("detail"));
    return finishEnvelope(xml, out);
}

} // namespace kardosim

// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/soapanswer.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace {

// Walks the XML tokens of a SOAP answer once and sorts the answer into text, fault or unreadable.
// The element depth tells the envelope from its direct children, and a flag raised at the Body and
// lowered at its end decides whether character data is collected. Results are built after the
// whole document has been read, so a broken answer yields a problem and no partial text.
const QString EnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

SoapAnswer unreadable(const QString &problem) { return {SoapAnswer::Kind::Unreadable, {}, problem.toStdString()}; }

} // namespace

SoapAnswer readSoapAnswer(std::string_view body)
{
    QXmlStreamReader xml(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    int depth = 0;
    bool inBody = false;
    bool sawBody = false;
    bool fault = false;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return unreadable(QStringLiteral("the answer declares a document type"));
        case QXmlStreamReader::StartElement: {
            ++depth;
            const bool soap = xml.namespaceUri() == EnvelopeNamespace;
            if (depth == 1 && !(soap && xml.name() == QLatin1String("Envelope")))
                return unreadable(QStringLiteral("the answer is not a SOAP envelope"));
            // With sawBody set, a second Body at depth 2 is not entered and its character data is
            // left out.
            if (depth == 2 && soap && xml.name() == QLatin1String("Body") && !sawBody)
                inBody = sawBody = true;
            else if (inBody && soap && xml.name() == QLatin1String("Fault"))
                fault = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            // The closing element is still counted here: 2 means a direct child of the envelope
            // ends, while elements inside the Body close at 3 or more.
            if (depth == 2)
                inBody = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (inBody)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    // Comes before the other checks, since a document cut short may already have set sawBody and
    // fault.
    if (xml.hasError())
        return unreadable(QStringLiteral("the answer is not well-formed XML (line %1, column %2: %3)")
                              .arg(xml.lineNumber())
                              .arg(xml.columnNumber())
                              .arg(xml.errorString()));
    if (!sawBody)
        return unreadable(QStringLiteral("the answer has no SOAP body"));
    if (fault)
        return {SoapAnswer::Kind::Fault, text.toStdString(), {}};
    return {SoapAnswer::Kind::Text, text.toStdString(), {}};
}

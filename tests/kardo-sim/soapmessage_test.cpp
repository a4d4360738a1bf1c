// SPDX-License-Identifier: GPL-3.0-or-later
#include "envelopes.h"
#include "soapmessage.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kardosim;
using namespace kardosim::test;

namespace {

// Tests the SOAP messages of the simulator in both directions. readRequest() turns an envelope
// into a ServiceCall or a SoapFault, soapActionMatches() compares the action header with an
// operation, and resultEnvelope() and faultEnvelope() write the answers. Requests are put together
// from envelope(), operation() and element(), or by hand where a test needs an unusual form. Ns is
// used both to build a request and to read it, because an operation is known only in the namespace
// of the service's own host and port.
const std::string Ns = serviceNamespace("127.0.0.1:18080");

// On a fault this records a failure with its code and text and returns an empty call, so the test
// goes on to its comparisons instead of std::get throwing. ADD_FAILURE() is used because the fatal
// macros return without a value and do not compile in a function that returns one.
ServiceCall readCall(const std::string &document)
{
    auto read = readRequest(document, Ns);
    if (const auto *fault = std::get_if<SoapFault>(&read)) {
        ADD_FAILURE() << "fault " << fault->code << ": " << fault->text;
        return {};
    }
    return std::get<ServiceCall>(read);
}

// Puts the declaration right behind the XML declaration, as it has to stand before the root
// element. The document must contain "?>": otherwise find() returns npos, and adding 2 wraps round
// to position 1.
std::string withDoctype(std::string document, const std::string &doctype)
{
    return document.insert(document.find("?>") + 2, doctype);
}

} // namespace

TEST(SoapRequest, readsArgumentsInOrderWithEntitiesAndCdataDecoded)
{
    const ServiceCall call = readCall(envelope(operation(
        "ImportLog", Ns,
        {element("KardoUser", "N0CALL"), element("QSLComment", "Tom &amp; Jerry &lt;b&gt; &quot;x&quot; &#x263A;&#65;"),
         element("ProgramID", "<![CDATA[<raw & text>]]>")})));

    EXPECT_EQ(call.operation, "ImportLog");
    // The literal is split before "A" because a hex escape takes in every hex digit that follows,
    // so "\xba" and "A" would be read as one number. The three bytes are U+263A in UTF-8, and the
    // "A" comes from the decimal reference &#65;.
    const std::vector<std::pair<std::string, std::string>> expected{{"KardoUser", "N0CALL"},
                                                                    {"QSLComment",
                                                                     "Tom & Jerry <b> \"x\" \xe2\x98\xba"
                                                                     "A"},
                                                                    {"ProgramID", "<raw & text>"}};
    EXPECT_EQ(call.arguments, expected);
}

TEST(SoapRequest, skipsTheHeaderAndChildrenOfOtherNamespaces)
{
    // The envelope uses the prefix s, so the reader has to go by namespace and not by prefix. The
    // foreign Callsign stands first: a reader that looked at local names alone would return
    // "W1AW".
    const std::string document = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"" + std::string(Soap11)
        + "\"><s:Header><Session>1</Session></s:Header><s:Body>"
        + operation("GetQSLRoute", Ns,
                    {"<x:Callsign xmlns:x=\"urn:other\">W1AW</x:Callsign>", element("Callsign", "DL1ABC")})
        + "</s:Body></s:Envelope>";

    const ServiceCall call = readCall(document);
    EXPECT_EQ(call.operation, "GetQSLRoute");
    EXPECT_EQ(call.argument("Callsign"), "DL1ABC");
    // The foreign element has to be dropped altogether, not merely be passed over in the lookup.
    EXPECT_EQ(call.arguments.size(), 1u);
}

struct FaultCase {
    const char *name;
    std::string document;
    const char *code;
    // Only a part of the fault text, while the code has to match in full.
    const char *reason;
};

// GoogleTest finds this overload by the argument's type and shows the case name in its reports
// instead of the bytes of the struct.
void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.name;
}

class SoapRequestFault : public testing::TestWithParam<FaultCase> { };

TEST_P(SoapRequestFault, isRefusedWithAFault)
{
    auto read = readRequest(GetParam().document, Ns);
    ASSERT_TRUE(std::holds_alternative<SoapFault>(read));
    const SoapFault &fault = std::get<SoapFault>(read);
    EXPECT_EQ(fault.code, GetParam().code);
    EXPECT_NE(fault.text.find(GetParam().reason), std::string::npos) << fault.text;
}

// An unknown operation is reported as {namespace}name, so GetQSLRoute sent for another host is
// refused although its name is known. The document type declaration is refused as such, even
// though it defines the entity that the request uses. In the last case the envelope is complete,
// so the reader has to go on to the end of the document to meet the extra element.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, SoapRequestFault,
    testing::Values(FaultCase{"unescapedAmpersand", envelope(operation("GetQSLRoute", Ns, {element("Callsign", "A & B")})),
                              "soap:Client", "malformed XML"},
                    FaultCase{"unclosedElement", envelope(operation("GetQSLRoute", Ns, {"<Callsign>DL1ABC"})),
                              "soap:Client", "malformed XML"},
                    FaultCase{"emptyDocument", "", "soap:Client", "malformed XML"},
                    FaultCase{"rootIsNotAnEnvelope", "<Body/>", "soap:Client", "not a SOAP Envelope"},
                    FaultCase{"soap12Envelope",
                              envelope(operation("GetQSLRoute", Ns, {}), "http://www.w3.org/2003/05/soap-envelope"),
                              "soap:VersionMismatch", "not in the SOAP 1.1 namespace"},
                    FaultCase{"noBody", "<soap:Envelope xmlns:soap=\"" + std::string(Soap11) + "\"/>", "soap:Client",
                              "holds no Body"},
                    FaultCase{"emptyBody", envelope(""), "soap:Client", "holds no operation"},
                    FaultCase{"unknownOperation", envelope(operation("DeleteLog", Ns, {})), "soap:Client",
                              "unknown operation {http://127.0.0.1:18080/webservices/}DeleteLog"},
                    FaultCase{"operationOfAnotherHost",
                              envelope(operation("GetQSLRoute", serviceNamespace("www.kardo.example"), {})),
                              "soap:Client", "unknown operation {http://www.kardo.example/webservices/}GetQSLRoute"},
                    FaultCase{"argumentHoldingAnElement",
                              envelope(operation("GetQSLRoute", Ns, {element("Callsign", "<b>DL1ABC</b>")})), "soap:Client",
                              "malformed XML"},
                    FaultCase{"documentTypeDeclaration",
                              withDoctype(envelope(operation("GetQSLRoute", Ns, {element("Callsign", "&x;")})),
                                          "<!DOCTYPE soap:Envelope [<!ENTITY x \"DL1ABC\">]>"),
                              "soap:Client", "document type declaration"},
                    FaultCase{"contentAfterTheEnvelope", envelope(operation("GetQSLRoute", Ns, {})) + "<more/>",
                              "soap:Client", "malformed XML"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SoapAction, mustNameTheOperationInTheServiceNamespace)
{
    EXPECT_TRUE(soapActionMatches("\"" + Ns + "ImportLog\"", Ns, "ImportLog"));
    // The quotes round the action are optional.
    EXPECT_TRUE(soapActionMatches(Ns + "ImportLog", Ns, "ImportLog"));
    EXPECT_FALSE(soapActionMatches("\"" + Ns + "ValidateUser\"", Ns, "ImportLog"));
    // A value that only begins with the expected action is refused, so a prefix comparison would
    // not be enough.
    EXPECT_FALSE(soapActionMatches("\"" + Ns + "ImportLogX\"", Ns, "ImportLog"));
    EXPECT_FALSE(soapActionMatches("\"http://other/webservices/ImportLog\"", Ns, "ImportLog"));
    EXPECT_FALSE(soapActionMatches("", Ns, "ImportLog"));
}

TEST(SoapAnswer, carriesTheResultTextEscapedInTheAsmxForm)
{
    const std::string answer = "Error: A & B <C>";
    const std::string xml = resultEnvelope("ImportLog", Ns, answer);

    EXPECT_NE(xml.find("<ImportLogResponse xmlns=\"" + Ns
                       + "\"><ImportLogResult>Error: A &amp; B &lt;C&gt;</ImportLogResult>"
                         "</ImportLogResponse>"),
              std::string::npos)
        << xml;
    // The answer is all the text outside markup, as a client that strips the
    // tags reads it.
    std::string outsideMarkup;
    // Both brackets set the flag and neither is collected. This works because brackets in the
    // answer arrive as &lt; and &gt;.
    bool inMarkup = false;
    for (const char c : xml) {
        if (c == '<' || c == '>')
            inMarkup = c == '<';
        else if (!inMarkup)
            outsideMarkup += c;
    }
    // Line breaks or spaces between the tags would have been collected as well, so the envelope
    // must not contain them.
    EXPECT_EQ(outsideMarkup, "Error: A &amp; B &lt;C&gt;");

    // Reads the same envelope with a real XML parser, which decodes the entities and has to give
    // back the original answer. The text is joined over all character tokens, since a parser may
    // deliver it in pieces.
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::string text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            text += reader.text().toString().toStdString();
    }
    // atEnd() also becomes true on an error, so the end of the loop alone does not show that the
    // XML is well formed.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(text, answer);
}

TEST(SoapAnswer, faultNamesItsCodeAndText)
{
    const std::string xml = faultEnvelope({"soap:Client", "bad <thing>"});
    EXPECT_NE(xml.find("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>bad &lt;thing&gt;</faultstring>"),
              std::string::npos)
        << xml;
}

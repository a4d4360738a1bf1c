// SPDX-License-Identifier: GPL-3.0-or-later
// The answer text inside a SOAP response body.
#ifndef TELVANE_EXTRACTION_H
#define TELVANE_EXTRACTION_H

#include <string>
#include <string_view>

namespace telvane {

// Collects the text outside markup (the walk starts inside markup); four
// characters or fewer give the empty answer. Then, in one pass, the escaped
// markup that the service puts inside its result is dropped, each escaped ">"
// becoming CR LF, and &amp; &quot; &apos; and numeric references are decoded.
std::string extractAnswer(std::string_view body);

} // namespace telvane

#endif

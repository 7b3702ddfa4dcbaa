// Whether a document that the companion writes is well formed: an SVG by
// the character and syntax rules of XML 1.0 (no document type, so only the
// five predefined entities), a JSON text by the grammar of RFC 8259. Each
// says why not, with the byte offset, or gives an empty string.
#pragma once

#include <string>
#include <string_view>

namespace document_check {

std::string xml_fault(std::string_view text);
std::string json_fault(std::string_view text);

}  // namespace document_check

#pragma once

#include <string>
#include <string_view>

// Quoted-printable (RFC 2045 6.7) that decodes back to exactly these bytes: CR LF pairs become
// the body's line breaks, every other control byte, "=", 8-bit byte and a blank before a break
// is written "=XX", and lines are cut by soft breaks to at most 76 characters. "=" never
// stands alone, so a boundary holding "=_" cannot occur in the output.
std::string QuotedPrintableEncode(std::string_view data);

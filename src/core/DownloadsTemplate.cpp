/*
 * Holds one fixed HTML page and fills its two named slots by text replacement, escaping nothing.
 */
#include "core/DownloadsTemplate.h"

#include "core/TextVars.h"

namespace {
const char* const kDownloadsTemplate =
    "<!DOCTYPE html>\r\n"
    "<HTML>\r\n"
    "<HEAD>\r\n"
    "<META charset=\"utf-8\">\r\n"
    "<TITLE>%title%</TITLE>\r\n"
    "<STYLE>\r\n"
    "body { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; background: #f4f6f8; "
    "margin: 0; }\r\n"
    ".title { background: #1f4e79; color: #fff; font-size: 16pt; font-weight: bold; "
    "padding: 12px 20px; }\r\n"
    ".box { background: #fff; border: 1px solid #c8d0d8; margin: 20px; padding: 10px 20px; }\r\n"
    "a { color: #1f4e79; }\r\n"
    "</STYLE>\r\n"
    "</HEAD>\r\n"
    "<BODY>\r\n"
    "<DIV class=\"title\">%title%</DIV>\r\n"
    "<DIV class=\"box\">\r\n"
    "%downloads%"
    "</DIV>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";
}  // namespace

std::string FillDownloadsTemplate(const std::string& title, const std::string& body) {
  // %title% appears twice in the page, in TITLE and in the heading. The body goes in last, so its
  // own text is never searched for %title%.
  return ReplaceVar(ReplaceVar(kDownloadsTemplate, "%title%", title), "%downloads%", body);
}

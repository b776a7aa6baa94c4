#pragma once

#include <string>
#include <string_view>

// The extensions of pages (as opposed to files): crawled for links, fetched after files.
inline constexpr std::string_view kPageExtensions =
    ".php,.php3,.phtml,.cgi,.php4,.cfm,.asp,.jsp,.pl,.shtml,.jhtml,.php2,.xhtml,.vbs,.fhtml,"
    ".htm,.html,.xml,.xsl";

// One of the list, letter case aside.
bool IsPageExtension(const std::string& extension);
// The lower-case extension of a path's last segment, with its dot; empty when it has none.
std::string LowerExtension(const std::string& path);

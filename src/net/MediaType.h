#pragma once

#include <string>
#include <string_view>

// The media type a file's extension stands for ("png" or ".PNG" -> "image/png");
// "application/octet-stream" when it is not known.
std::string MediaTypeOfExtension(std::string_view extension);

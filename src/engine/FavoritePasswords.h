#pragma once

#include <optional>
#include <string>

class TXuXmlElem;
class TXuXmlProps;

// A favourite's password is kept scrambled ("Pass"), as the other stored passwords are; files
// written before kept it in clear ("Password").
namespace favoritepasswords {

std::optional<std::string> Read(const TXuXmlProps& favorite);
void Write(TXuXmlProps& favorite, const std::string& password);
// Scrambles the clear passwords of an explorer's section ("FtpBrowser", "HttpBrowser"); true
// when one was found, so the file is to be written again.
bool ScrambleClear(TXuXmlElem& section);

}  // namespace favoritepasswords

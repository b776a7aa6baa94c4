/*
 * Turns a THttpResponse into the bytes sent on the wire. Serialize writes the status line, then
 * the caller's headers, then fixed headers that every answer carries, then the body unless
 * HeadOnly is set. Error builds the plain-text refusal, whose body repeats the status and its
 * reason.
 */
#include "remote/HttpResponse.h"

namespace remote {

const char* THttpResponse::StandardReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    // Any status not listed gets this generic text, so an unlisted code still produces a
    // well-formed status line.
    default:
      return "Error";
  }
}

THttpResponse THttpResponse::Error(int status) {
  THttpResponse response;
  response.Status = status;
  response.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  response.Body = std::to_string(status) + " " + StandardReason(status) + "\n";
  return response;
}

std::string THttpResponse::Serialize() const {
  std::string out = "HTTP/1.1 " + std::to_string(Status) + " " +
                    (Reason.empty() ? StandardReason(Status) : Reason) + "\r\n";
  for (const auto& [name, value] : Headers) out += name + ": " + value + "\r\n";
  // Taken from Body even when HeadOnly drops the body below: a 2-byte body gives Content-Length: 2
  // and no body bytes.
  out += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
  // Pages of the administration never show inside another site's frame (clickjacking).
  out += "X-Frame-Options: DENY\r\nX-Content-Type-Options: nosniff\r\n";
  // Every answer says Connection: close, which matches the listener serving exactly one request
  // per connection.
  out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  if (!HeadOnly) out += Body;
  return out;
}

}  // namespace remote

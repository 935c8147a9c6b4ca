/*
 * Assembles a form upload in memory. build_multipart first settles on a boundary absent from the
 * parts' bytes, then writes the parts in the order given; names pass through header_text so that
 * they cannot break out of their quotes.
 */
#include "kit/net/multipart.h"

#include <random>

namespace kit::net {

namespace {

/// Quotes and line breaks cannot stand in a quoted header value.
std::string header_text(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '"' && c != '\r' && c != '\n') out += c;
  return out;
}

std::string bare_name(std::string_view path) {
  // Both separators count on any platform: "C:\docs\a.txt" and "/docs/a.txt" both give "a.txt".
  const auto slash = path.find_last_of("/\\");
  return header_text(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

multipart_body build_multipart(const std::vector<form_part>& parts) {
  std::mt19937_64 random{std::random_device{}()};
  std::string boundary;
  // Draws a new boundary until no part's bytes contain it; a match would end that part early for
  // the receiver.
  for (bool clash = true; clash;) {
    boundary = "----dira" + std::to_string(random()) + std::to_string(random());
    clash = false;
    for (const auto& p : parts) clash = clash || p.bytes.find(boundary) != std::string::npos;
  }
  multipart_body out;
  out.content_type = "multipart/form-data; boundary=" + boundary;
  for (const auto& p : parts) {
    out.body += "--" + boundary + "\r\n";
    out.body += "Content-Disposition: form-data; name=\"" + header_text(p.name) + "\"";
    const bool file = !p.file_name.empty();
    if (file) out.body += "; filename=\"" + bare_name(p.file_name) + "\"";
    out.body += "\r\n";
    if (file || !p.content_type.empty())
      out.body += "Content-Type: " + (p.content_type.empty() ? std::string("application/octet-stream") : p.content_type) +
                  "\r\n";
    // The empty line ends the part's headers.
    out.body += "\r\n";
    out.body += p.bytes;
    // This line break belongs to the next delimiter, not to the part's data.
    out.body += "\r\n";
  }
  // The trailing "--" marks the end of the body; with no parts this is the whole body.
  out.body += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace kit::net

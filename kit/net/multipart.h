#pragma once
// multipart/form-data bodies (RFC 7578) for uploads: each part named, a file part carrying
// the bare name of its file only, never a folder.

#include <string>
#include <string_view>
#include <vector>

namespace kit::net {

struct form_part {
  std::string name;          ///< the form field ("uploadfile")
  std::string file_name;     ///< a file part's name; its folders are dropped; "" for a plain field
  std::string content_type;  ///< "" gives application/octet-stream for a file, none for a field
  std::string bytes;
};

struct multipart_body {
  std::string content_type;  ///< "multipart/form-data; boundary=..."
  std::string body;
};

/// The body of the parts with a boundary that occurs in none of them.
multipart_body build_multipart(const std::vector<form_part>& parts);

}  // namespace kit::net

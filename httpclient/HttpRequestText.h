// The HTTP/1.0 request texts that the request engine (BQsock) sends, byte for byte as the
// devices' web servers expect them: the header names, their order and their odd spellings
// ("Accept -Language" with a blank before the hyphen) are part of what the devices know.
// Texts go out one byte per character in the Windows-1252 code page; POST data is already bytes.
#pragma once

#include <string>
#include <string_view>

#include "httpclient/modFuncoesUnicode.h"

namespace nerith {

// The path to ask for: the URL without "http://" and the host, i.e. everything from the first
// "/" after the host on.
std::string RequestPath(std::string_view url, std::string_view host);

// False when the URL holds a control character (CR, LF, NUL, ...), which would end the
// request line early and let the URL add header lines of its own.
bool UrlFitsRequestLine(std::string_view url);

// "GET <path> HTTP/1.0", Accept, User-Agent, Referer and Host lines, then the empty line.
ByteText BuildGetRequest(std::string_view path, std::string_view host);

// "POST <path> HTTP/1.0" with its headers, Content-Length counting the bytes of `postData`,
// the empty line, the data and one more CR LF (not counted).
ByteText BuildPostRequest(std::string_view path, std::string_view host, std::string_view postData);

}  // namespace nerith

// The GET and POST request texts.
#include "httpclient/HttpRequestText.h"

#include "platform/text/CodePage.h"

#include <algorithm>

namespace nerith {

std::string RequestPath(std::string_view url, std::string_view host) {
    constexpr std::size_t kSchemeLength = 7;  // "http://"
    return std::string(url.substr(std::min(url.size(), kSchemeLength + host.size())));
}

bool UrlFitsRequestLine(std::string_view url) {
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, so
        // accented URLs would be refused without this cast.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

ByteText BuildGetRequest(std::string_view path, std::string_view host) {
    std::string text;
    text.append("GET ").append(path).append(" HTTP/1.0\r\n");
    text.append("Accept: *.*, */*\r\n");
    text.append("User-Agent: Nerith\r\n");
    text.append("Referer: ").append(host).append("\r\n");
    text.append("Host: ").append(host).append("\r\n");
    text.append("\r\n");
    return platform::utf8ToAnsi(text);
}

ByteText BuildPostRequest(std::string_view path, std::string_view host, std::string_view postData) {
    std::string head;
    head.append("POST ").append(path).append(" HTTP/1.0\r\n");
    head.append("Accept: *.*, */*\r\n");
    head.append("Accept -Language: pt\r\n");
    head.append("Content-Type: Nerith\r\n");
    head.append("Accept -Encoding: deflate\r\n");
    head.append("User-Agent: Nerith\r\n");
    head.append("Host: ").append(host).append("\r\n");
    head.append("Content-Length: ").append(std::to_string(postData.size())).append("\r\n");
    head.append("\r\n");
    // Only the head is converted. Running the data through the converter too could change its
    // length after Content-Length was already written from postData.size().
    ByteText request = platform::utf8ToAnsi(head);
    request.append(postData).append("\r\n");
    return request;
}

}  // namespace nerith

// The web interface as a client reaches it, for the tests: pages fetched and forms posted over
// HTTP, and the session key PAPPL puts in every form.
#pragma once

#include <cups/cups.h>

#include <optional>
#include <regex>
#include <string>

namespace kt739::app::test {

struct http_answer {
    int status = 0;
    std::string body;
};

// GET the path, or POST the urlencoded form to it when one is given.
inline http_answer http_fetch(int port, const std::string& path,
                              const std::optional<std::string>& form = std::nullopt) {
    http_answer answer;
    http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED,
                                1, 10000, nullptr);
    if (http == nullptr) {
        return answer;
    }
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_HOST, ("localhost:" + std::to_string(port)).c_str());
    if (form) {
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
        httpSetLength(http, form->size());
        httpPost(http, path.c_str());
        httpWrite2(http, form->data(), form->size());
    } else {
        httpGet(http, path.c_str());
    }
    http_status_t status = HTTP_STATUS_CONTINUE;
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    answer.status = int(status);
    char buffer[8192];
    ssize_t bytes = 0;
    while ((bytes = httpRead2(http, buffer, sizeof(buffer))) > 0) {
        answer.body.append(buffer, std::size_t(bytes));
    }
    httpClose(http);
    return answer;
}

// The form key of a page's form, empty when it has none.
inline std::string session_key(const std::string& page) {
    std::smatch match;
    static const std::regex key("name=\"session\" value=\"([0-9a-f]+)\"");
    return std::regex_search(page, match, key) ? match[1].str() : std::string();
}

// The banner PAPPL's pages show after a POST, empty when there is none.
inline std::string banner(const std::string& page) {
    std::smatch match;
    static const std::regex text("<div class=\"banner\">([^<]*)</div>");
    return std::regex_search(page, match, text) ? match[1].str() : std::string();
}

} // namespace kt739::app::test

#include "content/response.hpp"
#include "support/ascii.hpp"

#include <algorithm>

namespace corvanta::content {

const std::string* Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (ascii::iequals(key, name)) return &value;
    }
    return nullptr;
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        default: return "";
    }
}

}  // namespace corvanta::content

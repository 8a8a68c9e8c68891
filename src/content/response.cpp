/*
 * Maps the statuses the handlers send to their standard reason phrases; any other status gets an
 * empty phrase.
 */
#include "content/response.hpp"

#include <algorithm>

namespace corvanta::content {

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

// A compiled regular expression with Unicode-aware classes (ICU): \w covers letters, marks, digits and
// connector punctuation of every script. Only "\n" ends a line for "." and anchors.
#pragma once

#include <memory>
#include <string_view>

#include "support/result.hpp"

namespace corvanta {

class Regex {
public:
    static Result<Regex> compile(std::string_view pattern);

    // Searches anywhere in text (anchors in the pattern decide); case-sensitive. Thread-safe.
    bool search(std::string_view text) const;

    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

private:
    struct Impl;
    explicit Regex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvanta

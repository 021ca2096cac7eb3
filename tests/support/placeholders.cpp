/*
 * Replaces each occurrence of a placeholder with a value, in one string or in every string of a
 * list.
 */
#include "tests/support/placeholders.h"

std::string Expand(std::string text, std::string_view placeholder, std::string_view value) {
    // The search resumes after the inserted value, so a value holding the placeholder is not
    // expanded again: "{D}/{D}" with "/t" gives "/t//t".
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

std::vector<std::string> Expand(std::vector<std::string> lines, std::string_view placeholder,
                                std::string_view value) {
    for (std::string& line : lines)
        line = Expand(std::move(line), placeholder, value);
    return lines;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// Every failure the program reports carries its exact user-facing message; the
// one place that catches it shows that message in the error box.
class tError : public std::runtime_error {
public:
    explicit tError(const std::string &message) : std::runtime_error(message) {}
};

namespace msg {
inline constexpr const char *kFloatOverflow = "Floating point overflow";
inline constexpr const char *kFloatDivideByZero = "Floating point division by zero";
inline constexpr const char *kFloatInvalid = "Invalid floating point operation";
} // namespace msg

// The text of the error box: a full stop is added unless the message already
// ends in a character at or below "." (a quotation mark, a parenthesis, a
// full stop).
inline std::string ErrorBoxText(const std::string &message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

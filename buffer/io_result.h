#pragma once
// The result of a file operation: ok, or the message that tells the operator what failed.
#include <string>
#include <utility>

struct IoResult {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
    static IoResult Fail(std::string text) { return {false, std::move(text)}; }
};

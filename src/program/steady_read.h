#pragma once
// Reading a data file that the game may be rewriting at that very moment. A
// node that truncates a file and writes it again leaves it cut short, or
// with a count beyond its end, for as long as the rewrite takes: such a
// state passes. A file that cannot be read is read again until two reads in
// a row agree and can be read, or until about two seconds have passed; only
// then is it an error.
#include <chrono>
#include <functional>
#include <string>

namespace velk {

inline constexpr std::chrono::milliseconds SteadyPatience{2000};

// `read` gives the file's bytes as they are now; `parse` throws the
// FatalError of bytes that cannot be read. Returns the bytes taken (parsed
// last, unless two reads agreed); throws the last FatalError once the
// patience is spent. Errors other than a file cut short (62) or a count
// out of range (9) are thrown at once: they do not pass.
std::string ReadSteady(const std::function<std::string()>& read, const std::function<void(const std::string&)>& parse,
                       std::chrono::milliseconds patience = SteadyPatience);

// True for the errors of a file caught in the middle of a rewrite.
bool IsPassingState(int errorNumber);

}  // namespace velk

#pragma once
// The batch file is run by DOS software, which knows drive letters and
// backslashes; this host has neither. A host directory /a/b is written as
// C:\a\b (the root as C:\), and a path typed in that form is found on disk
// the other way round: the drive part dropped, "\" read as "/", every name
// matched without regard to letter case.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// True when the text starts with a drive letter and a colon ("C:", "d:\x").
bool IsDosForm(std::string_view text);

// "C:" followed by the absolute form of `hostPath` with every "/" turned into
// "\"; no trailing backslash except for the root, which is "C:\". A relative
// `hostPath` is taken relative to `base`.
std::string DosFormOf(const std::filesystem::path& hostPath, const std::filesystem::path& base = "/");

// True when DOS can use `name` as one part of a path: 1 to 8 characters, and
// after a dot 1 to 3 more, each a letter, a digit, a byte above 127 or one of
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ (no blank). "." and ".." count too.
bool IsDosName(std::string_view name);

// The parts of a DOS-form path (drive part left out) that IsDosName
// refuses, in order.
std::vector<std::string> NonDosNames(std::string_view dosPath);

// The host path a DOS-form text names: the drive letter and colon dropped,
// "\" read as "/", each name found without regard to case. An absolute rest
// is looked up from "/", a drive-relative one ("C:BBS") from `base`.
std::filesystem::path HostPathOfDos(std::string_view dosPath, const std::filesystem::path& base);

}  // namespace velk

// SPDX-License-Identifier: MIT
// Paths as the kernel takes them: bytes with '/' between names, never decoded, so that
// a name in no encoding survives every step. Nothing is resolved here: "." and ".."
// are names like any other, and links are the file system's to follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace BytePath
{
// `path` without its trailing separators; the root stays "/".
std::string_view WithoutTrailingSeparators(std::string_view path);

// The folder that holds the last name: `path` without that name, the separators
// before it and any trailing ones. "/" for the root and a name just below it; "." for
// a relative path of one name, or none.
std::string_view Parent(std::string_view path);

// The last name, trailing separators ignored; empty for the root and the empty path.
std::string_view Name(std::string_view path);

// The names between separators, in order, empty ones included ("a//b" has three). The
// separator that makes a path absolute and trailing separators add none.
std::vector<std::string_view> Names(std::string_view path);

// Whether no name of `path` is empty, "." or "..", as a path of the names a folder
// holds is. A relative path's leading "." ("./a") only says that it is relative and is
// no such name; trailing separators are no names at all.
bool HasPlainNames(std::string_view path);

// `name` (or a relative path) in `folder`, one separator between them: none is added
// after a folder that ends in one, as the root does, nor to an empty folder.
std::string Join(std::string_view folder, std::string_view name);

// The part of `path` below `folder`, after the separators between them ("b/c" for
// "/a/b/c" below "/a/"); empty when `path` is not below `folder`. Compared byte for
// byte: "/a/bc" is not below "/a/b", a folder is not below itself, every absolute
// path but the root is below "/", and nothing is below the empty path. Trailing
// separators of either are ignored.
std::string_view PartBelow(std::string_view path, std::string_view folder);

// Whether `path` lies inside `folder`, as PartBelow tells it.
bool IsBelow(std::string_view path, std::string_view folder);
} // namespace BytePath

// Path and base-name helpers. Project paths may use '/' or '\' as
// separators (projects are moved between systems); NativePath turns either
// into the form this system opens.
#pragma once

#include <string>

namespace platform {

// Every occurrence of ".qrn" removed (case-sensitive).
std::string RemoveEveryQrn(const std::string& path);
// The path without its last four characters (empty when it has four or fewer).
std::string DropLastFour(const std::string& path);
// The path cut at its first ".qrn"; empty when it holds none.
std::string CutAtFirstQrn(const std::string& path);
// The folder part up to and including the last '/' or '\'; empty when the
// path has no separator (the current folder).
std::string FolderOf(const std::string& path);
// The part after the last separator.
std::string FileNameOf(const std::string& path);
// Number of occurrences of ".qrn".
int CountQrn(const std::string& path);

// '\' separators turned into '/'.
std::string NativePath(const std::string& path);
// True when the path names an existing regular file (a directory "opens" on
// Linux, but is no input).
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// The path as a message names it: a relative path with the current folder
// in front (made normal: "./" and "dir/.." dropped), so that a log of many
// runs shows which folder a message is about; an absolute path as given,
// and the path as given when the current folder cannot be known.
std::string AbsolutePathName(const std::string& path);
// True when two paths name one file: the same name once made absolute and
// normal, or (both existing) the same file through a link.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform

/*
 * Path helpers treat '/' and '\' alike as separators, and the file-system checks go through
 * NativePath, which only rewrites '\' as '/'. The ".qrn" helpers match the exact four bytes ".qrn"
 * anywhere in the path, the folder part included.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {
const std::string kQrn = ".qrn";
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string RemoveEveryQrn(const std::string& path) {
  std::string out;
  // One left-to-right pass: text that a removal joins together is not scanned again, so ".q.qrnrn"
  // gives ".qrn".
  for (std::size_t i = 0; i < path.size();) {
    if (path.compare(i, kQrn.size(), kQrn) == 0) {
      i += kQrn.size();
    } else {
      out += path[i++];
    }
  }
  return out;
}

std::string DropLastFour(const std::string& path) {
  // "ab.qrn" gives "ab", whatever the last four characters are.
  return path.size() <= 4 ? std::string() : path.substr(0, path.size() - 4);
}

std::string CutAtFirstQrn(const std::string& path) {
  const auto at = path.find(kQrn);
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string FolderOf(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    // Scanned from the end, so "a/b\c" gives "a/b\" and FileNameOf then "c".
    if (IsSeparator(path[i - 1])) return path.substr(0, i);
  }
  return std::string();
}

std::string FileNameOf(const std::string& path) {
  return path.substr(FolderOf(path).size());
}

int CountQrn(const std::string& path) {
  int count = 0;
  for (auto at = path.find(kQrn); at != std::string::npos; at = path.find(kQrn, at + 1)) ++count;
  return count;
}

std::string NativePath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts as one.
  return stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string AbsolutePathName(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string native = NativePath(path);
  // The test is on the native form, so a path that starts with '\' counts as absolute too; it is
  // returned unconverted.
  if (native.empty() || native.front() == '/') return path;
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  if (error) return path;
  // The native form is joined, so the result uses '/': "run\..\x" in "/w" gives "/w/x".
  return (folder / native).lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path pathA = fs::absolute(NativePath(a), error).lexically_normal();
  const fs::path pathB = fs::absolute(NativePath(b), error).lexically_normal();
  // Equal names return before the disk is asked, so two names of a file that does not exist yet
  // count as one; equivalent fails when either is missing, and then the result is false.
  if (pathA == pathB) return true;
  return fs::equivalent(pathA, pathB, error) && !error;
}

}  // namespace platform

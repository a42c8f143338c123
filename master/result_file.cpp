/*
 * Checks, clears and writes the result files of a run. CheckResultNames throws RunError
 * InputRefused for an output that names a folder, lies in a missing folder, or is the same file as
 * an input. RemoveEarlierResults removes each output through the platform, and WriteResultFile
 * records a failed write instead of throwing.
 */
#include "master/result_file.h"

#include "platform/paths.h"
#include "platform/run_error.h"

namespace master {

void WriteResultFile(const std::string& path, const std::string& text,
                     platform::ResultFailures& failures) {
  // A write that fails is collected in failures, so the caller's other results still get written.
  if (auto failure = platform::WriteResultText(path, text)) failures.push_back(std::move(*failure));
}

void CheckResultNames(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  // The first refused output throws, so later outputs go unchecked.
  for (const NamedFile& output : outputs) {
    if (platform::IsDirectory(output.path)) {
      throw platform::RunError(platform::ErrorKind::InputRefused, output.path, 0,
                               "the " + output.role + " cannot be written: the name is a folder");
    }
    // A name with a folder part (a path typed where a name belongs) is known
    // to fail before the first result is written.
    const std::string folder = platform::FolderOf(output.path);
    // A bare name has an empty folder part and is taken to be in the current folder.
    if (!folder.empty() && !platform::IsDirectory(folder)) {
      throw platform::RunError(platform::ErrorKind::InputRefused, output.path, 0,
                               "the " + output.role + " cannot be written: the folder " + folder +
                                   " does not exist");
    }
    for (const NamedFile& input : inputs) {
      if (platform::SameFile(output.path, input.path)) {
        throw platform::RunError(platform::ErrorKind::InputRefused, output.path, 0,
                                 "the " + output.role + " would replace the " + input.role + " " +
                                     input.path);
      }
    }
  }
}

void RemoveEarlierResults(const std::vector<NamedFile>& outputs) {
  for (const NamedFile& output : outputs) platform::RemoveEarlierResult(output.path);
}

}  // namespace master

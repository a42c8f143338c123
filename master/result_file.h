// Result files of the thermal cracking program: each is written whole under
// a temporary name in its folder and renamed when complete
// (platform/result_file.h), so a result is complete or absent, also after an
// interrupt and with two runs in one folder.
#pragma once

#include <string>
#include <vector>

#include "platform/result_file.h"

namespace master {

// Writes `text` as the result file `path` ('/' or '\' separators). A file
// that cannot be written is added to `failures` with the system's reason;
// the run goes on with its other results.
void WriteResultFile(const std::string& path, const std::string& text,
                     platform::ResultFailures& failures);

// A file of the run and what it is ("cracking output", "creep data file").
struct NamedFile {
  std::string role;
  std::string path;
};

// Refuses (RunError InputRefused), before anything is created or emptied,
// an output whose name is an existing folder, an output in a folder that
// does not exist, and an output that would replace an input (the same name,
// or a name of the same file).
void CheckResultNames(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Removes the results of an earlier run (platform::RemoveEarlierResult).
void RemoveEarlierResults(const std::vector<NamedFile>& outputs);

}  // namespace master

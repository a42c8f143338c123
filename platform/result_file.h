// Result files that are complete or absent.
//
// A ResultFile is written under a temporary name in the folder of its final
// name, "<name>.partial-XXXXXX", created exclusively so that no other run
// (another process in the same folder) can take it. Every write is checked;
// Commit flushes the temporary, syncs it to the disk, closes it, checks all
// three, and only then renames it to the final name, replacing an earlier
// file of that name in one step; then it syncs the folder, so that the new
// name lasts too. After a power cut the final name holds the earlier file,
// the complete new one, or nothing: never an empty or partial file.
// A file that fails is removed and reported with the system's reason
// ("No space left on device", "Is a directory"); a file that is dropped, or
// whose program is interrupted (interrupt_cleanup.h), leaves nothing behind.
// A name that holds a link or a named pipe is replaced, never written
// through.
//
// Failures are kept, never thrown: a program writes every other result it
// can and reports the failed ones at the end.
//
// OutputFile is the checked form for the working logs that grow while a run
// goes on (they are read while it runs): it is created as a new file that
// takes the name over at once (CreateLogFile), then written in place with the
// same checks.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_error.h"

namespace platform {

// A result that could not be written: the file and the system's reason.
struct ResultFailure {
  std::string path;
  std::string reason;
  // "<path>: cannot be written: <reason>", the path named by `naming`,
  // printable (as RunError::Describe).
  std::string Describe(FileNaming naming = nullptr) const;
};
using ResultFailures = std::vector<ResultFailure>;

// The system's text for an errno value.
std::string SystemReason(int errorNumber);

class FileDescriptorBuffer;

// Whether Commit waits for the disk. A result does; a scratch file that is
// rewritten again and again while a run goes on (its remaining time) need
// not, and a sync each time would cost more than the step it reports.
enum class Sync { ToDisk, CacheOnly };

class ResultFile : public std::ostream {
 public:
  // `path` may use '/' or '\'. The temporary is created at once; when that
  // fails the failure is kept and the writes go nowhere.
  explicit ResultFile(const std::string& path, Sync sync = Sync::ToDisk);
  // Removes the temporary when the file was not committed.
  ~ResultFile() override;
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Flushes and closes the temporary and renames it to the final name.
  // True when the final file is complete; otherwise nothing of it is left.
  bool Commit();
  // Drops the file: the temporary is removed, the final name not touched.
  void Discard();

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }
  // The failure so far (after Commit: the final outcome).
  std::optional<ResultFailure> failure() const;

 private:
  void Fail(int errorNumber);
  void Release();

  std::string path_;
  std::string temporary_;
  Sync sync_;
  int fd_ = -1;
  int slot_ = -1;
  bool done_ = false;
  std::string reason_;
  std::unique_ptr<FileDescriptorBuffer> buffer_;
};

// Writes `text` as a whole result file; the failure when it could not be.
std::optional<ResultFailure> WriteResultText(const std::string& path, std::string_view text,
                                             Sync sync = Sync::ToDisk);

// Creates a new, empty file that takes `path` over at once: whatever the name
// held (an earlier log, a link to another file, a hard link shared with
// another folder, a named pipe) is replaced, never written through or
// truncated. Returns the descriptor, open for writing, or -1 with errno set;
// nothing is left beside the name either way. A folder of that name stays
// (EISDIR).
int CreateLogFile(const std::string& path);

// A working log (CreateLogFile), with every write checked. A file that
// cannot be created is not open (the writes go nowhere) and Close reports
// why.
class OutputFile : public std::ostream {
 public:
  OutputFile();
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the file cannot be created.
  bool Open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // Flushes and closes; the first failure of the file's life, if any.
  std::optional<ResultFailure> Close();

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  std::unique_ptr<FileDescriptorBuffer> buffer_;
};

// A working log as a C stream (CreateLogFile); nullptr with errno set when it
// cannot be created.
std::FILE* CreateLogStream(const std::string& path);

// Flushes and closes a C stream that was written in place; the failure when
// a write of its life, the flush or the close failed.
std::optional<ResultFailure> CloseOutputStream(std::FILE* file, const std::string& path);

// Removes an earlier result of that name before a run that will write it:
// a file or a link is unlinked; a folder is left for the writer to report.
void RemoveEarlierResult(const std::string& path);

}  // namespace platform

#include "platform/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <streambuf>
#include <system_error>

#include "platform/interrupt_cleanup.h"
#include "platform/paths.h"

namespace platform {

// A stream buffer over a file descriptor that remembers the first failed
// write with its errno (a standard file stream keeps only a fail bit).
class FileDescriptorBuffer : public std::streambuf {
 public:
  explicit FileDescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const char* at = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (error_ != 0) return false;
    while (left > 0) {
      const ssize_t written = fd_ >= 0 ? ::write(fd_, at, left) : (errno = EBADF, -1);
      if (written < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      at += written;
      left -= static_cast<std::size_t>(written);
    }
    return true;
  }

  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

namespace {

constexpr const char* kTemporaryMark = ".partial-";
// Room for the mark and its six characters within a file name of 255.
constexpr std::size_t kMaxNameStem = 255 - 9 - 6;

// Six letters or digits; the exclusive create below is what makes the name
// the run's own, the randomness only keeps retries rare.
std::string RandomTag(std::mt19937_64& engine) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string tag(6, '0');
  for (char& c : tag) c = kAlphabet[pick(engine)];
  return tag;
}

// Creates a new file beside `native` that no other process holds; returns
// its descriptor (or -1 with errno set) and its name.
int CreateTemporary(const std::string& native, std::string& temporary) {
  const std::string folder = FolderOf(native);
  const std::string stem = FileNameOf(native).substr(0, kMaxNameStem);
  // Seeded per file: nothing is kept between files, threads or runs.
  std::mt19937_64 engine{std::random_device{}() ^ (static_cast<std::uint64_t>(getpid()) << 32)};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder + stem + kTemporaryMark + RandomTag(engine);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool CloseChecked(int fd) {
  // After a failed close the descriptor is gone all the same (Linux): never
  // retry it.
  return ::close(fd) == 0;
}

// Makes a rename in the folder of `native` last across a power cut. The
// file's own data was synced before the rename, so a folder that cannot be
// synced (a file system that refuses it) risks only the new name, never an
// empty file under it: not a failure of the result.
void SyncFolderOf(const std::string& native) {
  const std::string folder = FolderOf(native);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ResultFailure::Describe(FileNaming naming) const {
  return RunError(ErrorKind::Io, path, 0, "cannot be written: " + reason).Describe(naming);
}

std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }

// --------------------------------------------------------------- ResultFile

ResultFile::ResultFile(const std::string& path, Sync sync)
    : std::ostream(nullptr), path_(path), sync_(sync) {
  const std::string native = NativePath(path);
  {
    // An interrupt between the create and the registration would leave the
    // temporary behind.
    const InterruptsHeld held;
    fd_ = CreateTemporary(native, temporary_);
    if (fd_ >= 0) slot_ = RegisterTemporaryFile(temporary_);
  }
  if (fd_ < 0) {
    reason_ = SystemReason(errno);
    temporary_.clear();
  }
  try {
    buffer_ = std::make_unique<FileDescriptorBuffer>(fd_);
  } catch (...) {
    // No memory left for the buffer: the object is never made, so no
    // destructor would remove the temporary.
    Release();
    throw;
  }
  rdbuf(buffer_.get());
}

ResultFile::~ResultFile() { Discard(); }

void ResultFile::Fail(int errorNumber) {
  if (reason_.empty()) reason_ = SystemReason(errorNumber);
}

void ResultFile::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  ReleaseTemporaryFile(slot_);
  slot_ = -1;
  done_ = true;
}

void ResultFile::Discard() {
  if (!done_) Release();
}

bool ResultFile::Commit() {
  if (done_) return reason_.empty();
  flush();
  if (buffer_->error() != 0) Fail(buffer_->error());
  if (fail()) Fail(EIO);
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    // The data reaches the disk before the name does.
    if (reason_.empty() && sync_ == Sync::ToDisk && ::fsync(fd) != 0) Fail(errno);
    if (!CloseChecked(fd)) Fail(errno);
  }
  const std::string native = NativePath(path_);
  if (reason_.empty() && std::rename(temporary_.c_str(), native.c_str()) != 0) {
    Fail(errno);
  }
  if (reason_.empty()) {
    temporary_.clear();  // renamed: nothing is left to remove
    if (sync_ == Sync::ToDisk) SyncFolderOf(native);
  }
  Release();
  return reason_.empty();
}

std::optional<ResultFailure> ResultFile::failure() const {
  if (!reason_.empty()) return ResultFailure{path_, reason_};
  if (buffer_->error() != 0) return ResultFailure{path_, SystemReason(buffer_->error())};
  return std::nullopt;
}

std::optional<ResultFailure> WriteResultText(const std::string& path, std::string_view text,
                                             Sync sync) {
  ResultFile file(path, sync);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.Commit();
  return file.failure();
}

// ------------------------------------------------------------- working logs

int CreateLogFile(const std::string& path) {
  const std::string native = NativePath(path);
  std::string temporary;
  // Create and rename whole: an interrupt between them would leave the
  // temporary behind.
  const InterruptsHeld held;
  const int fd = CreateTemporary(native, temporary);
  if (fd < 0) return -1;
  if (std::rename(temporary.c_str(), native.c_str()) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

std::FILE* CreateLogStream(const std::string& path) {
  const int fd = CreateLogFile(path);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

OutputFile::OutputFile() : std::ostream(nullptr) {
  buffer_ = std::make_unique<FileDescriptorBuffer>(-1);
  rdbuf(buffer_.get());
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path) {
  Close();
  path_ = path;
  error_ = 0;
  clear();
  fd_ = CreateLogFile(path);
  if (fd_ < 0) error_ = errno;
  buffer_ = std::make_unique<FileDescriptorBuffer>(fd_);
  rdbuf(buffer_.get());
  return fd_ >= 0;
}

std::optional<ResultFailure> OutputFile::Close() {
  if (fd_ >= 0) {
    flush();
    int error = buffer_->error();
    if (error == 0 && fail()) error = EIO;
    const int fd = fd_;
    fd_ = -1;
    if (!CloseChecked(fd) && error == 0) error = errno;
    error_ = error;  // a second Close reports the same
  }
  if (error_ == 0) return std::nullopt;
  return ResultFailure{path_, SystemReason(error_)};
}

std::optional<ResultFailure> CloseOutputStream(std::FILE* file, const std::string& path) {
  if (file == nullptr) return std::nullopt;
  bool failed = std::ferror(file) != 0;
  int error = 0;
  // A C stream keeps what it could not write and tries it again here, so a
  // failure of earlier writes shows its reason once more.
  if (std::fflush(file) != 0) {
    failed = true;
    error = errno;
  }
  if (std::fclose(file) != 0) {
    failed = true;
    if (error == 0) error = errno;
  }
  if (!failed) return std::nullopt;
  return ResultFailure{path, error != 0 ? SystemReason(error) : "a write failed"};
}

void RemoveEarlierResult(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat info {};
  if (::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return;
  ::unlink(native.c_str());
}

}  // namespace platform

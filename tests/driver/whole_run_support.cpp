/*
 * Helpers for whole-run tests of the executable: reading, splitting and parsing text, editing one
 * line or CSV field of a file, deriving from a sample's inputs the counts its outputs must show,
 * and running the executable in a shell with its output captured. ReadFacts produces the
 * ProjectFacts (months, locations, layer codes, cracking caps) that CheckFatLayout, CheckRutLayout
 * and CheckCrackLayout compare the result files against; ExpectLawfulResults then checks the
 * values for signs, monotony and caps. SharedSampleRun runs each sample at most once per build
 * tree under a file lock, keyed by a fingerprint of the executable and the sample's inputs, and
 * keeps the result in memory for the rest of the process. The Read wrappers reuse the layout
 * checks with their failures discarded, and the golden comparison allows a relative tolerance on
 * each numeric token.
 */
#include "whole_run_support.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace whole_run {

// ---------------------------------------------------------------- text files

std::string ReadText(const fs::path& path) {
  // Binary mode hands CRLF line ends to the callers unchanged; Lines is where the '\r' is dropped.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  // Binary mode writes each '\n' as it is. The temporary stream is flushed and closed at the end
  // of this statement, so the file is complete once the call returns.
  std::ofstream(path, std::ios::binary) << text;
}

// Splits on '\n' and drops one trailing '\r' from each line, so CRLF and LF files give the same
// lines. A final newline adds no empty last line, but an empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A run of separators counts as one, and separators at either end produce no empty token. For
// example "a,,b" with "," gives {"a", "b"}, so empty CSV fields disappear.
std::vector<std::string> Tokens(const std::string& line, const std::string& separators) {
  std::vector<std::string> out;
  std::string current;
  for (char c : line) {
    if (separators.find(c) != std::string::npos) {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// True only when strtod consumed at least one character and stopped at the end of the token. "2.5"
// is accepted; "2.5x" and "" are rejected.
bool ParseNumber(const std::string& token, double& value) {
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end != token.c_str() && *end == '\0';
}

// Records a non-fatal failure for a token that is not a number and returns 0, so the caller keeps
// going and further checks still report.
double Number(const std::string& token) {
  double value = 0.0;
  EXPECT_TRUE(ParseNumber(token, value)) << "not a number: \"" << token << "\"";
  return value;
}

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> out;
  for (const auto& t : Tokens(line)) out.push_back(Number(t));
  return out;
}

// n counts from 1. The ASSERT returns from this function only and leaves the file untouched. Every
// line is written back followed by '\n', so an edited CRLF file becomes LF, and a missing final
// newline is added.
void EditLine(const fs::path& path, int n, const std::function<std::string(const std::string&)>& edit) {
  auto lines = Lines(ReadText(path));
  ASSERT_LE(n, static_cast<int>(lines.size())) << path;
  lines[n - 1] = edit(lines[n - 1]);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteText(path, text);
}

// k counts from 1, and fields.at throws std::out_of_range when the line has fewer fields. Because
// Tokens merges adjacent commas, empty fields are dropped from the rewritten line.
void EditCsvField(const fs::path& path, int n, int k, const std::string& value) {
  EditLine(path, n, [&](const std::string& line) {
    auto fields = Tokens(line, ",");
    fields.at(k - 1) = value;
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out;
  });
}

// ------------------------------------------------------ facts of the inputs

namespace {

// Dates are "/"-separated with the month first and the year third. A date of two fields makes
// YearOfDate throw at at(2).
int MonthOfDate(const std::string& line) { return std::atoi(Tokens(line, "/").at(0).c_str()); }
int YearOfDate(const std::string& line) { return std::atoi(Tokens(line, "/").at(2).c_str()); }

}  // namespace

bool ProjectFacts::has(int code) const { return std::count(layerCodes.begin(), layerCodes.end(), code) > 0; }

// The indices are 0-based, so qrn.at(12) is the thirteenth line of the project file. Any at() on a
// shorter file throws.
ProjectFacts ReadFacts(const fs::path& folder, const std::string& name) {
  ProjectFacts f;
  f.name = name;
  f.folder = folder;
  const auto qrn = Lines(ReadText(folder / (name + ".qrn")));
  f.unitSystem = std::atoi(qrn.at(12).c_str());
  f.designType = std::atoi(qrn.at(16).c_str());
  f.trafficMode = std::atoi(qrn.at(33).c_str());
  const int n = std::atoi(Tokens(qrn.at(39)).at(1).c_str());
  for (int i = 0; i < n; ++i) f.layerCodes.push_back(std::atoi(Tokens(qrn.at(40 + i)).at(1).c_str()));

  // First climate period of the run: the dates of the project (the second
  // date stands for the first in a rehabilitation).
  const std::string& first = qrn.at(f.designType == 1 ? 19 : 18);
  const std::string& third = qrn.at(20);
  // Counts the months from the first date to the third. For example, month 5 of one year and month
  // 9 of the next give 12 - 5 + 9 = 16, so the run starts at climate period 17.
  const int startPeriod = 12 * (YearOfDate(third) - YearOfDate(first)) - MonthOfDate(first) + MonthOfDate(third);
  f.startMonth = MonthOfDate(third);
  f.startYear = YearOfDate(third);

  // In traffic mode 0 the months come from field 2 of the general output's first line, times 12
  // and truncated: 1.5 gives 18, and the "1" that ShortenTo writes gives 12. axleTypes ends as the
  // index, counting from 1, of the last axle file that has a positive count in any field from the
  // third on within those months.
  if (f.trafficMode == 0) {
    const auto generalLines = Lines(ReadText(folder / (name + "_GeneralOutput.csv")));
    const auto general = Tokens(generalLines.at(0), ",");
    f.months = static_cast<int>(std::trunc(Number(general.at(1)) * 12.0));
    if (Number(Tokens(generalLines.at(1), ",").at(4)) > 0.0) f.loadLocations = 21;
    const char* const axleFiles[] = {"_SingleAxleOutput.csv", "_TandemAxleOutput.csv", "_TridemAxleOutput.csv",
                                     "_QuadAxleOutput.csv"};
    for (int t = 0; t < 4; ++t) {
      const auto rows = Lines(ReadText(folder / (name + axleFiles[t])));
      for (int j = 0; j < f.months && j < static_cast<int>(rows.size()); ++j) {
        const auto fields = Tokens(rows[j], ",");
        for (std::size_t b = 2; b < fields.size(); ++b) {
          if (Number(fields[b]) > 0.0) f.axleTypes = t + 1;
        }
      }
    }
  } else {
    const auto traffic = Lines(ReadText(folder / Tokens(qrn.at(34)).at(0)));
    const std::string& d1 = traffic.at(3);
    const std::string& d2 = traffic.at(4);
    f.months = 12 * (YearOfDate(d2) - YearOfDate(d1)) + (MonthOfDate(d2) - MonthOfDate(d1)) + 1;
    f.startMonth = MonthOfDate(d1);
    f.startYear = YearOfDate(d1);
    if (Number(Tokens(traffic.at(2)).at(0)) > 0.0) f.loadLocations = 21;
  }

  // Sub-periods per climate period from _space.dat.
  const auto space = Lines(ReadText(folder / (name + "_space.dat")));
  // The first line of _space.dat holds the node count plus one. Periods are read from index 2 +
  // nodes. Each period gives a stored sub-period count that is raised by one, and each sub-period
  // spans nodes + 2 lines, with one more line for the second sub-period.
  const int nodes = std::atoi(space.at(0).c_str()) - 1;
  f.climateNodes = nodes;
  std::size_t at = 2 + nodes;
  const int periods = std::atoi(space.at(at++).c_str());
  std::vector<int> subPeriods(periods + 1, 0);
  for (int p = 1; p <= periods; ++p) {
    subPeriods[p] = std::atoi(space.at(at++).c_str()) + 1;
    for (int s = 1; s <= subPeriods[p]; ++s) at += (s == 2 ? 1 : 0) + 1 + nodes + 1;
  }
  // Adds five steps for each sub-period of every period the run covers. Periods beyond the last
  // one in _space.dat add nothing.
  for (int p = startPeriod + 1; p <= startPeriod + f.months && p <= periods; ++p) f.steps += 5 * subPeriods[p];

  f.strainFiles = fs::exists(folder / (name + "Response.txt"));

  // Each cap is the seventh token of the 24th, 25th and 26th calibration lines;
  // ExpectLawfulResults bounds the cracking files by them.
  const auto calibration = Lines(ReadText(folder / (name + "CalibrationFactor.dat")));
  f.capTopDown = Number(Tokens(calibration.at(23)).at(6));
  f.capBottomUp = Number(Tokens(calibration.at(24)).at(6));
  f.capStabilized = Number(Tokens(calibration.at(25)).at(6));

  // The lane width and joint spacing keep their initial values when no line matches. The PCC
  // reflective formula in ExpectLawfulResults is only checked when jointSpacing is above 0.
  if (f.has(4) && fs::exists(folder / (name + "_Rehab_Info.dat"))) {
    // The slab's record in the samples: one line "type X S m ..." with the
    // slab type 1 or 2, then lane width X and joint spacing S written with a
    // decimal point (the other records start with a condition form and a
    // whole count, or are the two-value age lines).
    const auto rehab = Lines(ReadText(folder / (name + "_Rehab_Info.dat")));
    for (const auto& line : rehab) {
      const auto t = Tokens(line);
      if (t.size() >= 3 && (t[0] == "1" || t[0] == "2") && t[1].find('.') != std::string::npos &&
          !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && t.size() >= 6) {
        f.laneWidth = Number(t[1]);
        f.jointSpacing = Number(t[2]);
        break;
      }
    }
    // Column 17 of every row after the header is taken as the slabs cracked in that month, one
    // value per month.
    const auto jpcp = Lines(ReadText(folder / (name + "JPCP_Cracking.csv")));
    for (std::size_t i = 1; i < jpcp.size(); ++i) f.slabsCracked.push_back(Number(Tokens(jpcp[i], ",").at(16)));
  }
  return f;
}

// ------------------------------------------------------------------- runs

RunOutcome RunVelmo(const fs::path& workingFolder, const std::string& projectArgument, const fs::path& logFolder) {
  // The shell changes into workingFolder, runs the executable under a 300-second timeout with
  // standard input from /dev/null, and writes standard output and standard error to files in
  // logFolder. A run stopped by the timeout exits with 124. A run ended by a signal gives -1 here.
  const fs::path out = logFolder / "stdout.txt";
  const fs::path err = logFolder / "stderr.txt";
  const std::string command = "cd '" + workingFolder.string() + "' && timeout 300 '" VELMO_EXE "' '" +
                              projectArgument + "' >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  const int status = std::system(command.c_str());
  RunOutcome r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

namespace {

// Any character that is not a letter or digit becomes '_', so suite and test names of any form
// give one folder name.
std::string SafeName(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

fs::path SampleSource(const std::string& sample) { return fs::path(SOURCE_ROOT) / "examples" / sample; }

}  // namespace

// The folder name includes the suite, the test and the process id, so tests and concurrent
// processes use different folders. Anything left under the same name is removed before the folder
// is created.
void ScratchTest::MakeScratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  scratch_ = fs::temp_directory_path() / SafeName(std::string("velmo_run_") + info->test_suite_name() + "_" +
                                                  info->name() + "_" + std::to_string(::getpid()));
  fs::remove_all(scratch_);
  fs::create_directories(scratch_);
}

void ScratchTest::RemoveScratch() {
  if (!scratch_.empty()) fs::remove_all(scratch_);
}

fs::path ScratchTest::CopySample(const std::string& sample, const std::string& as) const {
  const fs::path to = scratch_ / as;
  fs::copy(SampleSource(sample), to, fs::copy_options::recursive);
  return to;
}

// Sets field 2 of the general output's first line, which ReadFacts reads as the design life in
// traffic mode 0; "1" gives a run of 12 months.
void ShortenTo(const fs::path& folder, const std::string& name, const std::string& years) {
  EditCsvField(folder / (name + "_GeneralOutput.csv"), 1, 2, years);
}

// A file counts as written when its name does not appear in the sample's source folder. An input
// file the run rewrote keeps its name and is not counted.
std::set<std::string> WrittenFiles(const fs::path& folder, const std::string& sample) {
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(SampleSource(sample))) inputs.insert(e.path().filename().string());
  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (!inputs.count(n)) written.insert(n);
  }
  return written;
}

// ------------------------------------------------------------ shared runs

namespace {

// 64-bit FNV-1a: enough to tell a changed executable or input from the one
// a stored run was made with.
struct Fingerprint {
  // Add mixes the bytes and then the length, so "ab" followed by "c" differs from "a" followed by
  // "bc". Add8 feeds the length one byte at a time, lowest byte first.
  std::uint64_t value = 14695981039346656037ull;
  void Add(const std::string& bytes) {
    for (unsigned char c : bytes) {
      value ^= c;
      value *= 1099511628211ull;
    }
    Add8(bytes.size());
  }
  void Add8(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      value ^= (v >> (8 * i)) & 0xffu;
      value *= 1099511628211ull;
    }
  }
};

// Covers the executable's bytes and each input's name and contents. The paths are sorted first, so
// the order of directory iteration cannot change the stamp.
std::string RunStamp(const std::string& sample) {
  Fingerprint f;
  f.Add(ReadText(VELMO_EXE));
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(SampleSource(sample))) inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  for (const auto& p : inputs) {
    f.Add(p.filename().string());
    f.Add(ReadText(p));
  }
  return std::to_string(f.value);
}

// Holds an exclusive lock on a file while it lives.
class FileLock {
 public:
  // flock blocks until any other process holding the lock releases it. If open fails, fd_ is
  // negative, and the constructor and destructor then do nothing.
  explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  // A copy would unlock and close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

// A later call for the same sample in this process returns the cached entry without touching the
// disk. The returned reference stays valid because std::map does not move its elements when new
// ones are inserted.
const SharedRun& SharedSampleRun(const std::string& sample) {
  static std::map<std::string, SharedRun> runs;
  auto found = runs.find(sample);
  if (found != runs.end()) return found->second;

  // Beside the executable, so each build tree keeps its own runs.
  const fs::path root = fs::path(VELMO_EXE).parent_path() / "shared_sample_runs";
  fs::create_directories(root);
  // The copy sits in a folder named after the sample, next to the logs and the stamp, so the whole
  // of root/sample can be deleted in one step.
  const fs::path folder = root / sample / sample;
  const fs::path logs = root / sample / "logs";
  const fs::path stampFile = root / sample / "stamp";
  const fs::path exitFile = logs / "exit_code";
  {
    // The lock covers both the stamp check and the run, so test processes of one build tree do not
    // delete or run the same sample at once. It is released at the end of this block.
    FileLock lock(root / (sample + ".lock"));
    const std::string stamp = RunStamp(sample);
    // A missing or different stamp means the executable or an input changed, so the sample is
    // copied afresh and run again. A failed run is stamped as well, with its exit code stored, and
    // is not repeated until something changes.
    if (!fs::exists(stampFile) || ReadText(stampFile) != stamp) {
      fs::remove_all(root / sample);
      fs::create_directories(logs);
      fs::copy(SampleSource(sample), folder, fs::copy_options::recursive);
      const RunOutcome r = RunVelmo(folder, sample + ".qrn", logs);
      WriteText(exitFile, std::to_string(r.exitCode));
      WriteText(stampFile, stamp);  // last: a run cut short leaves no stamp
    }
  }
  // The facts, logs and written files are read after the lock is released, from the folder the
  // stamp describes.
  SharedRun& run = runs[sample];
  run.sample = sample;
  run.folder = folder;
  run.facts = ReadFacts(folder, sample);
  run.run.exitCode = std::atoi(ReadText(exitFile).c_str());
  run.run.out = ReadText(logs / "stdout.txt");
  run.run.err = ReadText(logs / "stderr.txt");
  run.written = WrittenFiles(folder, sample);
  return run;
}

// ------------------------------------------------------------ output files

FatFile CheckFatLayout(const ProjectFacts& f) {
  // The expected layout is: the depth count; the depths, each followed by a tab, starting at 0 and
  // ascending; the location count and one "x<tab>y" line per location; then the month count and
  // one row per month. Each row holds locations times depths values and ends with a tab. For
  // example, 21 locations and 3 depths give 63 values per row and 25 + months lines in all. An
  // early return leaves the later fields unfilled.
  FatFile fat;
  const auto lines = Lines(ReadText(f.file(".fat")));
  EXPECT_GE(lines.size(), 5u);
  if (lines.size() < 5) return fat;
  fat.depths = std::atoi(lines[0].c_str());
  // Comparing the line with the printed number catches anything written after the count.
  EXPECT_EQ(lines[0], std::to_string(fat.depths));
  EXPECT_GE(fat.depths, 1);
  fat.depthValues = Numbers(lines[1]);
  EXPECT_EQ(static_cast<int>(fat.depthValues.size()), fat.depths);
  EXPECT_TRUE(!lines[1].empty() && lines[1].back() == '\t') << "each depth is followed by a tab";
  if (!fat.depthValues.empty()) {
    EXPECT_EQ(fat.depthValues[0], 0.0) << "the first damage depth is the surface";
  }
  EXPECT_TRUE(std::is_sorted(fat.depthValues.begin(), fat.depthValues.end()));
  fat.locations = std::atoi(lines[2].c_str());
  EXPECT_EQ(fat.locations, f.locations());
  const std::size_t monthLine = 3 + fat.locations;
  EXPECT_GT(lines.size(), monthLine);
  if (lines.size() <= monthLine) return fat;
  for (int s = 0; s < fat.locations; ++s) {
    EXPECT_EQ(Tokens(lines[3 + s]).size(), 2u) << "location line " << s << ": x, a tab, y";
  }
  fat.months = std::atoi(lines[monthLine].c_str());
  EXPECT_EQ(fat.months, f.months);
  EXPECT_EQ(lines.size(), monthLine + 1 + fat.months) << ".fat line count";
  for (std::size_t i = monthLine + 1; i < lines.size(); ++i) {
    auto row = Numbers(lines[i]);
    EXPECT_EQ(static_cast<int>(row.size()), fat.locations * fat.depths) << ".fat month line " << i - monthLine;
    EXPECT_TRUE(!lines[i].empty() && lines[i].back() == '\t');
    fat.rows.push_back(std::move(row));
  }
  return fat;
}

RutFile CheckRutLayout(const ProjectFacts& f) {
  RutFile rut;
  const auto lines = Lines(ReadText(f.file(".rut")));
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return rut;
  const auto counts = Tokens(lines[0]);
  EXPECT_EQ(counts.size(), 2u);
  if (counts.size() != 2) return rut;
  rut.layers = std::atoi(counts[0].c_str());
  rut.sublayers = std::atoi(counts[1].c_str());
  // The analysis may append a stiff bottom layer under the input layers.
  EXPECT_TRUE(rut.layers == static_cast<int>(f.layerCodes.size()) ||
              rut.layers == static_cast<int>(f.layerCodes.size()) + 1)
      << rut.layers;
  std::size_t at = 1;
  int sublayerSum = 0;
  for (int j = 1; j <= rut.layers && at < lines.size(); ++j, ++at) {
    const auto t = Tokens(lines[at]);
    EXPECT_EQ(t.size(), 3u);
    if (t.size() != 3) return rut;
    EXPECT_EQ(std::atoi(t[0].c_str()), j);
    const int code = std::atoi(t[1].c_str());
    rut.codes.push_back(code);
    if (j <= static_cast<int>(f.layerCodes.size())) {
      EXPECT_EQ(code, f.layerCodes[j - 1]) << "layer " << j;
    } else {
      EXPECT_EQ(code, 1) << "the appended bottom layer is bedrock";
    }
    sublayerSum += std::atoi(t[2].c_str());
  }
  EXPECT_EQ(sublayerSum, rut.sublayers) << "the sublayers of the layers add up to the count";
  const int locations = std::atoi(lines.at(at).c_str());
  EXPECT_EQ(locations, f.locations());
  at += 1 + locations;
  EXPECT_EQ(std::atoi(lines.at(at).c_str()), f.months);
  ++at;
  const std::size_t expected = at + rut.layers * (1 + f.months) + 1 + f.months;
  EXPECT_EQ(lines.size(), expected) << ".rut line count";
  if (lines.size() != expected) return rut;
  for (int j = 1; j <= rut.layers; ++j) {
    EXPECT_EQ(lines[at], std::to_string(j));
    ++at;
    MonthTable table;
    for (int m = 0; m < f.months; ++m, ++at) {
      table.push_back(Numbers(lines[at]));
      EXPECT_EQ(static_cast<int>(table.back().size()), locations);
    }
    rut.perLayer.push_back(std::move(table));
  }
  EXPECT_EQ(lines[at], "Total Permanent Deformation");
  for (++at; at < lines.size(); ++at) {
    rut.total.push_back(Numbers(lines[at]));
    EXPECT_EQ(static_cast<int>(rut.total.back().size()), locations);
  }
  return rut;
}

// Each crack file is described by the suffix of its name, its title line, and the unit that
// follows "Month\t" on the second line.
const CrackFile kTopDown{"_Top_Down_Crack.out", "Longitudinal Cracking", "Length (ft/500 ft)"};
const CrackFile kBottomUp{"_Bottom_Up_Crack.out", "Fatigue Cracking", "Area (ft2/500ft)"};
const CrackFile kPccReflective{"_PCC_Refl_Crack_Crack.out", "PCC Reflective Cracking", "Area (%)"};
const CrackFile kCtbReflective{"_CTB_Refl_Crack_Crack.out", "CTB Reflective Cracking", "Area (%)"};
const CrackFile kAcReflective{"_AC_Refl_Crack_Crack.out", "AC Reflective Cracking", "Area (%)"};

// Data starts at index 2 and each month is numbered from 1, so index i must carry month i - 1. A
// line that does not split into two tab-separated fields is reported and skipped, so the result
// can hold fewer values than there are months.
std::vector<double> CheckCrackLayout(const ProjectFacts& f, const CrackFile& file) {
  std::vector<double> values;
  const auto lines = Lines(ReadText(f.file(file.suffix)));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(2 + f.months)) << file.suffix;
  if (lines.size() < 2) return values;
  EXPECT_EQ(lines[0], file.title) << file.suffix;
  EXPECT_EQ(lines[1], std::string("Month\t") + file.unit) << file.suffix;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto t = Tokens(lines[i], "\t");
    EXPECT_EQ(t.size(), 2u) << file.suffix << " line " << i + 1;
    if (t.size() != 2) continue;
    EXPECT_EQ(t[0], std::to_string(i - 1)) << file.suffix;
    values.push_back(Number(t[1]));
  }
  return values;
}

namespace {

// Runs a layout check with its failures discarded: the layout tests report
// them, a test of the values needs only what could be read.
template <class Read>
auto Quietly(Read read) {
  ::testing::TestPartResultArray discarded;
  ::testing::ScopedFakeTestPartResultReporter reporter(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &discarded);
  // While `read` runs, a fake reporter on this thread collects every failure into a local array
  // that is then dropped. Failures raised on other threads still reach the test.
  return read();
}

}  // namespace

FatFile ReadFat(const ProjectFacts& f) {
  return Quietly([&] { return CheckFatLayout(f); });
}

RutFile ReadRut(const ProjectFacts& f) {
  return Quietly([&] { return CheckRutLayout(f); });
}

std::vector<double> ReadCrack(const ProjectFacts& f, const CrackFile& file) {
  return Quietly([&] { return CheckCrackLayout(f, file); });
}

ModulusLog ReadModulusLog(const fs::path& path) {
  ModulusLog log;
  const auto lines = Lines(ReadText(path));
  if (lines.empty()) return log;
  const int n = std::atoi(lines[0].c_str());
  std::size_t at = 3;  // month, sub-period, quintile
  for (int k = 1; k <= n && k < static_cast<int>(lines.size()); ++k) {
    const auto t = Tokens(lines[k]);
    ModulusLog::Sublayer s;
    if (t.size() == 3) {
      s.layer = std::atoi(t[1].c_str());
      s.type = std::atoi(t[2].c_str());
    }
    log.sublayers.push_back(s);
    ModulusLog::Column c;
    c.modulus = at++;
    c.poisson = at++;
    if (s.type == 0) {
      c.frequency = static_cast<int>(at++);
      c.temperature = static_cast<int>(at++);
    }
    log.columns.push_back(c);
  }
  // Every line after the descriptions is one step. Its first three values set the month,
  // sub-period and quintile, and a shorter line keeps the Step defaults.
  for (std::size_t i = 1 + n; i < lines.size(); ++i) {
    ModulusLog::Step step;
    step.values = Numbers(lines[i]);
    if (step.values.size() >= 3) {
      step.month = static_cast<int>(step.values[0]);
      step.subPeriod = static_cast<int>(step.values[1]);
      step.quintile = static_cast<int>(step.values[2]);
    }
    log.steps.push_back(std::move(step));
  }
  return log;
}

// The folder is listed before the run, so every file that appears afterwards counts as output. The
// ASSERT on the exit code stops the remaining checks when the run failed.
void ExpectRunsToTheEndLawfully(const fs::path& folder, const std::string& name, int months,
                                const fs::path& logFolder) {
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(folder)) inputs.insert(e.path().filename().string());

  const RunOutcome r = RunVelmo(folder, name + ".qrn", logFolder);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string file = e.path().filename().string();
    if (!inputs.count(file)) written.insert(file);
  }
  EXPECT_TRUE(written.count(name + ".fat") && written.count(name + ".rut"));
  ExpectNoNonFiniteText(folder, written);
  const ProjectFacts f = ReadFacts(folder, name);
  EXPECT_EQ(f.months, months);
  CheckFatLayout(f);
  CheckRutLayout(f);
  ExpectLawfulResults(f);
}

// Each group checks the file it reads. The layout tests report the reasons a file cannot be read,
// so here an unreadable .fat or .rut only stops this function.
void ExpectLawfulResults(const ProjectFacts& f) {
  const FatFile fat = ReadFat(f);
  ASSERT_FALSE(fat.rows.empty()) << ".fat unreadable (see WritesEachResultFileInItsLayout)";
  {
    SCOPED_TRACE("fatigue damage: non-negative, never falls");
    for (std::size_t c = 0; c < fat.rows[0].size(); ++c) {
      const auto series = Column(fat.rows, c);
      for (double v : series) EXPECT_GE(v, 0.0) << "column " << c;
      ExpectNonDecreasing(series, ".fat column " + std::to_string(c));
    }
  }

  {
    SCOPED_TRACE("asphalt moduli: a warmer quintile is not stiffer");
    ExpectAsphaltSoftensWhenWarmer(f);
  }

  const RutFile rut = ReadRut(f);
  ASSERT_FALSE(rut.total.empty()) << ".rut unreadable (see WritesEachResultFileInItsLayout)";
  {
    SCOPED_TRACE("rut depths: non-negative, never fall");
    for (std::size_t j = 0; j < rut.perLayer.size(); ++j) {
      for (std::size_t c = 0; !rut.perLayer[j].empty() && c < rut.perLayer[j][0].size(); ++c) {
        const auto series = Column(rut.perLayer[j], c);
        for (double v : series) EXPECT_GE(v, 0.0) << "layer " << j + 1 << " location " << c;
        ExpectNonDecreasing(series, "layer " + std::to_string(j + 1) + " location " + std::to_string(c));
      }
    }
    for (std::size_t c = 0; c < rut.total[0].size(); ++c) {
      const auto series = Column(rut.total, c);
      for (double v : series) EXPECT_GE(v, 0.0) << "total, location " << c;
      ExpectNonDecreasing(series, "total rut, location " + std::to_string(c));
    }
  }

  {
    SCOPED_TRACE("cracking: never falls, within the cap of its transfer function");
    struct Law {
      const CrackFile& file;
      bool present;
      double cap;
    };
    // The AC and CTB reflective caps are the bottom-up and stabilized caps divided by 60. CTB is
    // checked only with a layer of code 2, and PCC only with a layer of code 4. PCC's cap of 0
    // means no upper bound is checked. Values may exceed a cap by kPrintedRelativeTolerance.
    const Law laws[] = {{kTopDown, true, f.capTopDown},
                        {kBottomUp, true, f.capBottomUp},
                        {kAcReflective, true, f.capBottomUp / 60.0},
                        {kCtbReflective, f.has(2), f.capStabilized / 60.0},
                        {kPccReflective, f.has(4), 0.0}};
    for (const Law& law : laws) {
      if (!law.present) continue;
      const auto values = ReadCrack(f, law.file);
      EXPECT_EQ(values.size(), static_cast<std::size_t>(f.months)) << law.file.suffix << " unreadable";
      for (double v : values) {
        EXPECT_GE(v, 0.0) << law.file.suffix;
        if (law.cap > 0.0) {
          EXPECT_LE(v, law.cap * (1.0 + kPrintedRelativeTolerance)) << law.file.suffix;
        }
      }
      ExpectNonDecreasing(values, law.file.suffix);
      // A project of design type 0, or one with a layer of code 4, must print only zeros in the AC
      // reflective file.
      if (law.file.suffix == kAcReflective.suffix && (f.designType == 0 || f.has(4))) {
        for (double v : values) EXPECT_EQ(v, 0.0) << "no asphalt reflective cracking in a new design or over concrete";
      }
      if (law.file.suffix == kPccReflective.suffix && f.jointSpacing > 0.0) {
        // (500 / S) (J / 100) X + 12 x 500 / S joint and crack length per
        // 500 ft, times 10.56: S joint spacing, X lane width, J slabs cracked.
        ASSERT_GE(f.slabsCracked.size(), values.size());
        for (std::size_t m = 0; m < values.size(); ++m) {
          // For example, S = 15, X = 12 and J = 10 give 10.56 x (33.33 x 0.1 x 12 + 400) = 10.56 x
          // 440 = 4646.4.
          const double expected = 10.56 * ((500.0 / f.jointSpacing) * (f.slabsCracked[m] / 100.0) * f.laneWidth +
                                           12.0 * 500.0 / f.jointSpacing);
          EXPECT_NEAR(values[m], expected, kPrintedRelativeTolerance * expected) << "month " << m + 1;
        }
      }
    }
  }
}

// Steps are grouped by month and sub-period, and every ordered pair in a group is compared. Pairs
// with equal temperatures are skipped, and a warmer step may be stiffer than a cooler one by at
// most the share kWarmerModulusSlack. Sublayers without a temperature column (negative index) are
// skipped.
void ExpectAsphaltSoftensWhenWarmer(const ProjectFacts& f) {
  const ModulusLog log = ReadModulusLog(f.file("_modulus.tmp"));
  ASSERT_FALSE(log.steps.empty()) << "_modulus.tmp unreadable";
  // The quintiles of one sub-period share the month's age and damage, so
  // only the temperature tells them apart.
  std::map<std::pair<int, int>, std::vector<const ModulusLog::Step*>> subPeriods;
  for (const auto& step : log.steps) subPeriods[{step.month, step.subPeriod}].push_back(&step);
  for (std::size_t k = 0; k < log.sublayers.size(); ++k) {
    if (log.columns[k].temperature < 0) continue;
    const int sublayer = static_cast<int>(k);
    for (const auto& [when, steps] : subPeriods) {
      for (const auto* cooler : steps) {
        for (const auto* warmer : steps) {
          if (!(log.temperature(*warmer, sublayer) > log.temperature(*cooler, sublayer))) continue;
          EXPECT_LE(log.modulus(*warmer, sublayer), (1.0 + kWarmerModulusSlack) * log.modulus(*cooler, sublayer))
              << "asphalt sublayer " << k + 1 << ", month " << when.first << ", sub-period " << when.second
              << ": " << log.temperature(*cooler, sublayer) << " F and " << log.temperature(*warmer, sublayer)
              << " F";
        }
      }
    }
  }
}

// Each token is lower-cased and loses one leading sign before it is compared. Only whole tokens
// match, so a word such as "information" is not flagged, while "-INF" and "nan(0x1)" are.
void ExpectNoNonFiniteText(const fs::path& folder, const std::set<std::string>& written) {
  for (const auto& name : written) {
    const std::string text = ReadText(folder / name);
    for (const auto& token : Tokens(text, " \t\r\n,")) {
      std::string t;
      for (char c : token) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
      const bool nonFinite = t == "nan" || t == "inf" || t == "infinity" || t.rfind("nan(", 0) == 0;
      EXPECT_FALSE(nonFinite) << name << " holds \"" << token << "\"";
    }
  }
}

// The allowed fall is kMonotoneSlack times the larger magnitude of the two neighbours. Between two
// zeros the slack is 0, so any fall below zero fails.
void ExpectNonDecreasing(const std::vector<double>& series, const std::string& what) {
  for (std::size_t m = 1; m < series.size(); ++m) {
    const double slack = kMonotoneSlack * std::max(std::fabs(series[m]), std::fabs(series[m - 1]));
    EXPECT_GE(series[m], series[m - 1] - slack) << what << ": falls in month " << m + 1;
  }
}

// A row shorter than c + 1 contributes 0, so the series keeps one entry per row.
std::vector<double> Column(const MonthTable& table, std::size_t c) {
  std::vector<double> out;
  for (const auto& row : table) out.push_back(c < row.size() ? row[c] : 0.0);
  return out;
}

// ------------------------------------------------------------ golden files

std::vector<std::string> GoldenNames(const ProjectFacts& f) {
  // The CTB file is included only with a layer of code 2 and the PCC file only with one of code 4,
  // matching the files ExpectLawfulResults reads.
  std::vector<std::string> names = {f.name + ".fat", f.name + ".rut", f.name + kTopDown.suffix,
                                    f.name + kBottomUp.suffix, f.name + kAcReflective.suffix};
  if (f.has(2)) names.push_back(f.name + kCtbReflective.suffix);
  if (f.has(4)) names.push_back(f.name + kPccReflective.suffix);
  return names;
}

// The line counts must match exactly. Tokens that parse as numbers on both sides may differ by
// kGoldenRelativeTolerance of the larger magnitude, so two zeros match; other tokens must be
// equal. After five reported differences the comparison stops, and a line whose token count
// differs counts as one of them.
void ExpectMatchesGolden(const fs::path& actualPath, const fs::path& goldenPath) {
  ASSERT_TRUE(fs::exists(goldenPath)) << goldenPath
                                      << " is missing: run the test once with VELMO_UPDATE_GOLDEN=1 and commit it";
  const auto actual = Lines(ReadText(actualPath));
  const auto golden = Lines(ReadText(goldenPath));
  ASSERT_EQ(actual.size(), golden.size()) << actualPath.filename();
  int reported = 0;
  for (std::size_t i = 0; i < golden.size() && reported < 5; ++i) {
    const auto a = Tokens(actual[i]);
    const auto g = Tokens(golden[i]);
    if (a.size() != g.size()) {
      ADD_FAILURE() << actualPath.filename() << " line " << i + 1 << ": " << a.size() << " values, golden " << g.size();
      ++reported;
      continue;
    }
    for (std::size_t k = 0; k < g.size(); ++k) {
      double x = 0.0, y = 0.0;
      const bool numeric = ParseNumber(a[k], x) && ParseNumber(g[k], y);
      const bool same = numeric ? std::fabs(x - y) <= kGoldenRelativeTolerance * std::max(std::fabs(x), std::fabs(y))
                                : a[k] == g[k];
      if (!same) {
        ADD_FAILURE() << actualPath.filename() << " line " << i + 1 << " value " << k + 1 << ": " << a[k]
                      << ", golden " << g[k];
        if (++reported >= 5) break;
      }
    }
  }
}

}  // namespace whole_run

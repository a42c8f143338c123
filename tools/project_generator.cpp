/*
 * Draws pavement projects from seeds with its own splitmix-style generator and writes each one as
 * a folder of files built from the sample projects. Population gives each index its own seed
 * through Mix. Draw then takes every value from one Random in a fixed order: tire and traffic, the
 * layers, then the climate nodes through BuildNodes and, on request, SplitFirstNode. Moving,
 * adding or removing a draw changes every value drawn after it. WriteProject reads the samples'
 * project, material, traffic and climate files, rewrites the lines that carry this structure, and
 * maps the sample climate onto the project's nodes by depth.
 */
#include "tools/project_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace population {

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ random numbers

// splitmix64: a fixed, portable sequence for a seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // The state moves by a fixed increment on each call and the output is a scramble of it, so the
    // sequence depends only on the seed and the number of calls.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Whole number in lo..hi.
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  // lo, lo + step, ... up to hi (a whole number of steps).
  double Step(double lo, double hi, double step) {
    // Rounding keeps floating error from losing the last step. Step(0.25, 1.0, 0.05) gives n = 15,
    // so Int(0, 15) picks one of 0.25, 0.30, ..., 1.0. With lo == hi, n is 0, but Int still
    // consumes a draw.
    const int n = static_cast<int>(std::lround((hi - lo) / step));
    return lo + step * Int(0, n);
  }
  // Uses the top bit of a draw.
  bool Coin() { return (Next() >> 63) != 0; }

 private:
  std::uint64_t state_;
};

// Each project index gets its own stream. The project at index i therefore draws the same values
// whatever the counts, although its design still depends on newCount.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t index) {
  Random r(seed ^ (index * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull));
  return r.Next();
}

// --------------------------------------------------------------- structure

bool IsAsphalt(Material m) {
  // Asphalt nodes use the per-project asphalt node size, and only they get temperature lines in
  // _fatigue.dat.
  return m == Material::SurfaceAsphalt || m == Material::BinderAsphalt ||
         m == Material::OverlayAsphalt || m == Material::ExistingAsphalt;
}

// Node sizes, in, of a layer's nodes; `first` (when > 0) is the size of the
// first node. A remainder thinner than the smallest node joins the node
// before it.
std::vector<double> SplitLayer(double thickness, double first, double smallest, double largest,
                               double step, Random& r) {
  // Example: thickness 5.0, first 0.5, node size 2.0. The sizes are 0.5, then 2.0 with 2.5 left;
  // the last 2.0 would leave 0.5, so it takes all 2.5. The result is {0.5, 2.0, 2.5}.
  std::vector<double> sizes;
  double rest = thickness;
  while (rest > 1e-9) {
    double size = first > 0.0 && sizes.empty() ? first : r.Step(smallest, largest, step);
    // This also covers a layer thinner than `first`: it becomes a single node of its own
    // thickness. The 1e-9 tolerances stop floating remainders from making a sliver node.
    if (rest - size < smallest - 1e-9) size = rest;
    sizes.push_back(size);
    rest -= size;
  }
  return sizes;
}

// The subgrade column: growing nodes from `start` in down, then the last
// node (at most 24 in over a stiff bottom, thicker otherwise); at most
// `budget` nodes.
std::vector<double> SplitColumn(double column, bool stiffBottom, int budget, Random& r) {
  // Over a semi-infinite bottom the last node is 25 in up to 60% of the column. A 36 in column
  // gives floor(21.6) = 21, raised to 25, so the last node is exactly 25.
  const double last = stiffBottom ? r.Step(6.0, 24.0, 1.0)
                                  : r.Step(25.0, std::max(25.0, std::floor(0.6 * column)), 1.0);
  std::vector<double> sizes;
  double rest = column - last;
  // The first subgrade node is 4-12 in, in 2 in steps, and each following node doubles.
  double size = r.Step(4.0, 12.0, 2.0);
  while (rest > 1e-9) {
    // The first test leaves room for the rest node and the last node, so the count never exceeds
    // `budget`. The second puts a rest of up to 1.5 node sizes into one node. Example: column 100,
    // last 20, first size 8 gives 8, 16, 32, then 24 (since 24 <= 96), then 20.
    if (static_cast<int>(sizes.size()) >= budget - 2 || rest <= 1.5 * size) {
      sizes.push_back(rest);
      break;
    }
    sizes.push_back(size);
    rest -= size;
    size *= 2.0;
  }
  sizes.push_back(last);
  return sizes;
}

// BuildNodes and SplitFirstNode keep the node count within this.
constexpr int kMaxNodes = 18;  // node rows a climate file holds without a bedrock layer

// Fills p.nodes and sets subgradeColumn, stiffBottom and the subgrade layer's thickness. It
// expects the layers to be complete, with the subgrade last.
void BuildNodes(ProjectSpec& p, Random& r) {
  const double firstNode = r.Step(0.25, 1.0, 0.05);
  // A climate model spaces the nodes of a project alike: one asphalt node
  // size (1-3 in) and one base node size (2-6 in) per project.
  const double asphaltNode = r.Step(1.0, 3.0, 0.5);
  const double baseNode = r.Step(2.0, 6.0, 1.0);
  p.subgradeColumn = r.Step(36.0, 320.0, 1.0);
  p.stiffBottom = r.Coin();
  // Coarser nodes when the finer ones leave the subgrade fewer than 3 rows.
  for (double coarse = 0.0;; coarse += 0.5) {
    p.nodes.clear();
    bool first = true;
    for (std::size_t i = 0; i < p.layers.size(); ++i) {
      const Layer& layer = p.layers[i];
      const int number = static_cast<int>(i) + 1;
      std::vector<double> sizes;
      if (IsAsphalt(layer.material)) {
        sizes = SplitLayer(layer.thickness, first ? firstNode : 0.0, asphaltNode + coarse,
                           asphaltNode + coarse, 0.5, r);
        first = false;
      } else if (layer.material == Material::Subgrade) {
        // The subgrade's nodes come from SplitColumn after the other layers.
        continue;
      } else if (layer.material == Material::ConcreteSlab) {
        sizes = SplitLayer(layer.thickness, 0.0, 2.0 + coarse, 4.0 + coarse, 1.0, r);
      } else {
        sizes = SplitLayer(layer.thickness, 0.0, baseNode + coarse, baseNode + coarse, 1.0, r);
      }
      for (double s : sizes) p.nodes.push_back(Node{number, s});
    }
    const int budget = kMaxNodes - static_cast<int>(p.nodes.size());
    if (budget < 3) continue;
    // The subgrade is the last layer, so its 1-based number is the layer count.
    const int subgrade = static_cast<int>(p.layers.size());
    for (double s : SplitColumn(p.subgradeColumn, p.stiffBottom, budget, r))
      p.nodes.push_back(Node{subgrade, s});
    // The layer list then shows the column that its nodes hold.
    p.layers.back().thickness = p.subgradeColumn;
    return;
  }
}

// The first node (the top of the first asphalt layer) made two: 0.10 to
// 0.25 in and the rest of it, at least 0.10 in; where the climate file has
// room for one more node.
void SplitFirstNode(ProjectSpec& p, Random& r) {
  // Returns without splitting when there is no room, so the node count stays within kMaxNodes.
  if (p.nodes.size() >= static_cast<std::size_t>(kMaxNodes)) return;
  const Node first = p.nodes.front();
  // The top part is 0.10 in up to 0.25 in, and the remainder is at least 0.10 in. A 0.25 in first
  // node gives a top of 0.10 or 0.15.
  const double top = r.Step(0.1, std::min(0.25, first.thickness - 0.1), 0.05);
  p.nodes.front().thickness = top;
  // The new node belongs to the same layer, so the layer's nodes still add up to its thickness.
  p.nodes.insert(p.nodes.begin() + 1, Node{first.layer, first.thickness - top});
}

}  // namespace

// These names form the suffix of each project's folder and file names, and the design field of
// Describe.
const char* DesignName(Design design) {
  switch (design) {
    case Design::FullDepthAsphalt: return "full_depth";
    case Design::AsphaltOnGranularBase: return "ac_on_base";
    case Design::SurfaceBinderBase: return "surface_binder_base";
    case Design::OverlayOnAsphalt: return "overlay_on_ac";
    case Design::OverlayOnCementTreatedBase: return "overlay_on_ctb";
    case Design::OverlayOnSlab: return "overlay_on_slab";
  }
  // Reached only for a value outside the enum.
  return "?";
}

bool IsRehabilitation(Design design) {
  return design == Design::OverlayOnAsphalt || design == Design::OverlayOnCementTreatedBase ||
         design == Design::OverlayOnSlab;
}

ProjectSpec Draw(Design design, std::uint64_t seed, int months, TopNodes top) {
  Random r(seed);
  ProjectSpec p;
  p.design = design;
  p.name = DesignName(design);
  // The first draw of every project. Mode 0 draws no load, so the later draws fall differently in
  // the two modes.
  p.trafficMode = r.Coin() ? 1 : 0;
  p.tirePressure = r.Int(70, 130);
  p.tireLoad = p.trafficMode == 1 ? r.Step(4500.0, 6000.0, 500.0) : 4500.0;
  // A fixed month count consumes no draw.
  p.months = months > 0 ? months : 12 * r.Int(1, 2);
  p.openingOffset = r.Int(1, 12);
  // Strain outputs are on with a 1 in 4 chance.
  p.strainOutputs = r.Int(0, 3) == 0;
  const bool existing = IsRehabilitation(design);
  auto add = [&](Material m, double thickness, bool isExisting) {
    p.layers.push_back(Layer{m, thickness, isExisting});
  };
  // Drawn for every design, so new pavements consume this draw as well, although only the overlay
  // designs use it.
  const double overlay = r.Step(1.5, 6.0, 0.5);
  switch (design) {
    case Design::FullDepthAsphalt: {
      // Half of the draws give a single surface layer. The others give a 1.5 or 2.0 in surface
      // course over a binder course that makes up the rest; for example, 4.0 total with 2.0
      // surface leaves 2.0 of binder.
      const double total = r.Step(4.0, 16.0, 0.5);
      if (r.Coin()) {
        add(Material::SurfaceAsphalt, total, false);
      } else {
        const double surface = r.Step(1.5, 2.0, 0.5);
        add(Material::SurfaceAsphalt, surface, false);
        add(Material::BinderAsphalt, total - surface, false);
      }
      break;
    }
    case Design::AsphaltOnGranularBase:
      add(Material::SurfaceAsphalt, r.Step(1.5, 8.0, 0.5), false);
      add(Material::GranularBase, r.Step(4.0, 18.0, 1.0), false);
      break;
    case Design::SurfaceBinderBase:
      add(Material::SurfaceAsphalt, r.Step(0.75, 2.0, 0.25), false);
      add(Material::BinderAsphalt, r.Step(1.5, 6.0, 0.5), false);
      add(Material::GranularBase, r.Step(4.0, 18.0, 1.0), false);
      break;
    case Design::OverlayOnAsphalt:
      add(Material::OverlayAsphalt, overlay, false);
      add(Material::ExistingAsphalt, r.Step(3.0, 10.0, 0.5), true);
      add(Material::GranularBase, r.Step(4.0, 12.0, 1.0), true);
      break;
    case Design::OverlayOnCementTreatedBase:
      add(Material::OverlayAsphalt, overlay, false);
      // A coin decides whether existing asphalt lies between the overlay and the cement-treated
      // base.
      if (r.Coin()) add(Material::ExistingAsphalt, r.Step(2.0, 5.0, 0.5), true);
      add(Material::CementTreatedBase, r.Step(6.0, 12.0, 1.0), true);
      break;
    case Design::OverlayOnSlab:
      add(Material::OverlayAsphalt, overlay, false);
      add(Material::ConcreteSlab, r.Step(8.0, 12.0, 0.5), true);
      add(Material::GranularBase, r.Step(4.0, 8.0, 1.0), true);
      break;
  }
  // The subgrade is always the last layer. Its thickness stays 0 until BuildNodes sets it to the
  // column, and it counts as existing in rehabilitation designs.
  add(Material::Subgrade, 0.0, existing);
  if (existing) {
    p.existingAge = r.Step(120.0, 300.0, 1.0);
    p.existingCracking = r.Step(5.0, 40.0, 0.5);
    p.existingStabilizedModulus = r.Step(400000.0, 1200000.0, 50000.0);
  }
  // Must follow the layer draws. SplitFirstNode must follow BuildNodes because it splits
  // nodes.front().
  BuildNodes(p, r);
  if (top == TopNodes::SplitFirst) SplitFirstNode(p, r);
  return p;
}

// Projects keep their index order in the returned vector.
std::vector<ProjectSpec> Population(std::uint64_t seed, int newCount, int rehabCount, int months,
                                    TopNodes top) {
  static const Design kNew[] = {Design::FullDepthAsphalt, Design::AsphaltOnGranularBase,
                                Design::SurfaceBinderBase};
  static const Design kRehab[] = {Design::OverlayOnAsphalt, Design::OverlayOnCementTreatedBase,
                                  Design::OverlayOnSlab};
  std::vector<ProjectSpec> out;
  for (int i = 0; i < newCount + rehabCount; ++i) {
    // Example: newCount 4 and rehabCount 2 give full_depth, ac_on_base, surface_binder_base,
    // full_depth, overlay_on_ac, overlay_on_ctb.
    const Design d = i < newCount ? kNew[i % 3] : kRehab[(i - newCount) % 3];
    ProjectSpec p = Draw(d, Mix(seed, static_cast<std::uint64_t>(i)), months, top);
    char name[16];
    // Index 3 becomes "p003_", so that project is named "p003_full_depth".
    std::snprintf(name, sizeof name, "p%03d_", i);
    p.name = name + p.name;
    out.push_back(std::move(p));
  }
  return out;
}

std::string Describe(const ProjectSpec& p) {
  // Indexed by the Material enum's integer value, so this order must match the enum's declaration
  // order.
  static const char* const kMaterial[] = {"surface", "binder", "overlay", "old_ac",
                                          "base",    "subgrade", "ctb",   "slab"};
  std::ostringstream s;
  s << p.name << " design=" << DesignName(p.design) << " mode=" << p.trafficMode
    << " pressure=" << p.tirePressure << " load=" << p.tireLoad << " months=" << p.months
    << " opening=+" << p.openingOffset << " layers=";
  for (std::size_t i = 0; i < p.layers.size(); ++i) {
    // Existing layers carry an "e" suffix, for example "old_ac:4.5e". Numbers use the stream's
    // default formatting.
    s << (i ? "," : "") << kMaterial[static_cast<int>(p.layers[i].material)] << ":"
      << p.layers[i].thickness << (p.layers[i].existing ? "e" : "");
  }
  s << " column=" << p.subgradeColumn << (p.stiffBottom ? " stiff_bottom" : " semi_infinite")
    << " nodes=";
  for (std::size_t k = 0; k < p.nodes.size(); ++k)
    s << (k ? "," : "") << p.nodes[k].layer << ":" << p.nodes[k].thickness;
  return s.str();
}

// ================================================================ writing

namespace {

// Trailing carriage returns are stripped, so samples with CRLF line ends read the same as LF ones.
// Throws when the file cannot be opened.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("project generator: cannot read " + path.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Always writes LF line ends. The stream state is checked after all the lines are written.
void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& l : lines) out << l << "\n";
  if (!out) throw std::runtime_error("project generator: cannot write " + path.string());
}

// Fields come out in order. A trailing separator yields no final empty field, and empty text
// yields no fields.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, separator)) out.push_back(field);
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Text that is all blanks or tabs becomes "".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Example: Fixed(2.5, 2) gives "2.50".
std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Offset 0 gives "05/01/2025"; offset 8 gives index 12, which is "01/01/2026".
std::string Date(int offsetFromMay2025) {
  const int index = 4 + offsetFromMay2025;  // months after January 2025
  char text[32];
  std::snprintf(text, sizeof text, "%02d/01/%04d", index % 12 + 1, 2025 + index / 12);
  return text;
}

// A layer of a sample project file: its layer-list line and its record.
struct SampleLayer {
  std::string listLine;             // number, code, material, interface, thickness, reserved
  std::vector<std::string> record;  // the lines after the record's number line
};

SampleLayer ReadSampleLayer(const fs::path& qrn, int layer) {
  const auto lines = ReadLines(qrn);
  const int n = std::stoi(Words(lines.at(39)).at(1));
  SampleLayer s;
  s.listLine = lines.at(39 + layer);
  // Records follow the counted list (two lines): each starts with a line
  // holding its number alone.
  std::size_t at = 40 + n + 2;
  while (at < lines.size() && Trim(lines[at]) != std::to_string(layer)) ++at;
  // Throws if no line holds the layer's number alone.
  if (at >= lines.size()) throw std::runtime_error("project generator: no record " + std::to_string(layer) + " in " + qrn.string());
  // The record runs until the next layer's number line, so the last layer's record runs to the end
  // of the file.
  for (++at; at < lines.size() && Trim(lines[at]) != std::to_string(layer + 1); ++at) s.record.push_back(lines[at]);
  return s;
}

// Where a material's records come from: the sample folder, the layer number in that sample's
// project file, and the master curve file for asphalt.
struct MaterialSource {
  const char* sample;
  int layer;
  const char* masterCurve;  // csv of an asphalt layer, else nullptr
  int code;                 // layer code
};

// Every value of the enum has a case; the return after the switch is reached only for values
// outside it.
MaterialSource SourceOf(Material m) {
  switch (m) {
    case Material::SurfaceAsphalt: return {"flexible", 1, "flexibleHMA1Input_MC.csv", 0};
    case Material::BinderAsphalt: return {"flexible", 2, "flexibleHMA2Input_MC.csv", 0};
    case Material::OverlayAsphalt: return {"rehab_overlay", 1, "rehab_overlayHMA1Input_MC.csv", 0};
    case Material::ExistingAsphalt: return {"rehab_overlay", 2, "rehab_overlayHMA2Input_MC.csv", 0};
    case Material::GranularBase: return {"flexible", 3, nullptr, 3};
    case Material::Subgrade: return {"flexible", 4, nullptr, 5};
    case Material::CementTreatedBase: return {"ctb_base", 3, nullptr, 2};
    case Material::ConcreteSlab: return {"ac_over_pcc", 2, nullptr, 4};
  }
  return {"flexible", 1, nullptr, 0};
}

// One sub-period block of the sample climate (13 nodes: 7 asphalt, 2 base,
// 4 subgrade at 6, 12, 24 and 54 in).
struct SampleSubPeriod {
  std::string skipLine;                  // the line before the header of a second block
  std::string header;
  std::vector<std::string> nodeValues;   // "factor,moisture" per sample node
  std::string closing;
  std::vector<std::vector<double>> quintiles;  // per asphalt node: Q1..Q5, min, max
};

struct SampleClimate {
  std::vector<std::vector<SampleSubPeriod>> periods;  // from May 2025
  std::vector<double> asphaltDepths;                  // mid-depths of the 7 asphalt nodes
  std::string meanAirTemperatureLine;
};

// Reads the flexible sample's _space.dat, keeping per month and sub-period the lines that
// WriteProject copies unchanged. It then reads _fatigue.dat block by block in the same order,
// taking the asphalt node temperatures and depths and the mean air temperature line.
SampleClimate ReadSampleClimate(const fs::path& examples) {
  SampleClimate c;
  const auto space = ReadLines(examples / "flexible" / "flexible_space.dat");
  // The first line holds the node count plus one. The node lines follow after one more line, which
  // is why reading resumes at 2 + nodes.
  const int nodes = std::stoi(space.at(0)) - 1;
  std::size_t at = 2 + nodes;
  const int periods = std::stoi(space.at(at++));
  for (int p = 1; p <= periods; ++p) {
    const int count = std::stoi(space.at(at++)) + 1;
    std::vector<SampleSubPeriod> blocks(count);
    for (int s = 1; s <= count; ++s) {
      SampleSubPeriod& b = blocks[s - 1];
      // Only the second block of a month has an extra line before its header. WriteProject writes
      // it back in the same place.
      if (s == 2) b.skipLine = space.at(at++);
      b.header = space.at(at++);
      for (int k = 0; k < nodes; ++k) {
        const auto f = Split(space.at(at++), ',');
        b.nodeValues.push_back(f.at(1) + "," + f.at(2));
      }
      b.closing = space.at(at++);
    }
    c.periods.push_back(std::move(blocks));
  }
  // Each fatigue block is a name line and a column line, then 7 asphalt node lines: node, depth,
  // Q1..Q5, min and max.
  const auto fatigue = ReadLines(examples / "flexible" / "flexible_fatigue.dat");
  std::size_t line = 0;
  for (auto& blocks : c.periods) {
    for (auto& b : blocks) {
      // A block missing before the "#" marker or the end of the file means the two sample files
      // disagree.
      if (line >= fatigue.size() || fatigue[line].rfind("#", 0) == 0)
        throw std::runtime_error("project generator: the sample _fatigue.dat is shorter than its _space.dat");
      line += 2;
      for (int k = 0; k < 7; ++k) {
        const auto f = Split(fatigue.at(line++), ',');
        std::vector<double> v;
        for (int i = 2; i <= 8; ++i) v.push_back(std::stod(f.at(i)));
        b.quintiles.push_back(v);
        // The depths come from the first block only, and every block is taken to share them.
        if (c.asphaltDepths.size() < 7) c.asphaltDepths.push_back(std::stod(f.at(1)));
      }
    }
  }
  while (line < fatigue.size() && fatigue[line].rfind("#", 0) != 0) ++line;
  c.meanAirTemperatureLine = fatigue.at(line + 1);
  return c;
}

// Quintile temperatures (and min, max) at depth z, in, from the sample's
// asphalt nodes: linear between them; below the deepest one the daily swing
// fades and the mean drifts towards the mean of the year.
std::vector<double> TemperaturesAt(const SampleClimate& c, const SampleSubPeriod& b, double z) {
  const auto& d = c.asphaltDepths;
  // Above the shallowest sample node, the top node's values are used unchanged.
  if (z <= d.front()) return b.quintiles.front();
  for (std::size_t k = 1; k < d.size(); ++k) {
    if (z <= d[k]) {
      // Example: sample depths 0.5 and 1.5 with z = 1.0 give w = 0.5, the average of the two
      // nodes.
      const double w = (z - d[k - 1]) / (d[k] - d[k - 1]);
      std::vector<double> v(7);
      for (int i = 0; i < 7; ++i) v[i] = (1.0 - w) * b.quintiles[k - 1][i] + w * b.quintiles[k][i];
      return v;
    }
  }
  const std::vector<double>& deep = b.quintiles.back();
  const double middle = deep[2];
  // The first field of the mean air temperature line plus 8.0 serves as the target mean at depth.
  const double yearMean = std::stod(Split(c.meanAirTemperatureLine, ',').at(0)) + 8.0;
  const double below = z - d.back();
  // The mean moves from the deepest node's Q3 towards yearMean over a 20 in scale, while the
  // spread around it fades over 6 in. At 20 in below the deepest node, the mean has covered about
  // 63% of the gap and the spread is about 3.6% of the deepest node's.
  const double mean = middle + (yearMean - middle) * (1.0 - std::exp(-below / 20.0));
  const double swing = std::exp(-below / 6.0);
  std::vector<double> v(7);
  for (int i = 0; i < 7; ++i) v[i] = mean + (deep[i] - middle) * swing;
  return v;
}

}  // namespace

// Writes the project file and its material, rehabilitation, slab, traffic and climate files into
// folder/<name>/ and returns that folder. Existing files there are overwritten.
fs::path WriteProject(const ProjectSpec& p, const fs::path& examples, const fs::path& folder) {
  const fs::path dir = folder / p.name;
  fs::create_directories(dir);
  auto file = [&](const std::string& suffix) { return dir / (p.name + suffix); };
  auto copy = [&](const std::string& sample, const std::string& from, const std::string& suffix) {
    fs::copy_file(examples / sample / from, file(suffix), fs::copy_options::overwrite_existing);
  };
  const bool rehab = IsRehabilitation(p.design);
  const int N = static_cast<int>(p.layers.size());
  const int opening = p.openingOffset;

  // --- project file: the flexible sample's header, this structure.
  auto qrn = ReadLines(examples / "flexible" / "flexible.qrn");
  qrn.resize(39);
  qrn[1] = "Project: " + p.name;
  qrn[2] = "Generated project (" + std::string(DesignName(p.design)) + "): layer structure,";
  qrn[3] = "climate nodes, tire and traffic drawn for a population of realistic";
  qrn[4] = "pavements; material records copied from the sample projects.";
  qrn[5] = "";
  qrn[16] = rehab ? "1" : "0";
  qrn[18] = rehab ? "06/01/2005" : "05/01/2025";
  qrn[19] = rehab ? "05/01/2025" : "08/01/2025";
  qrn[20] = Date(opening);
  // Analysis years: 12 months give (12.01) / 12, written as "1.000833".
  qrn[21] = Fixed((p.months + 0.01) / 12.0, 6);
  {
    auto w = Words(qrn[23]);
    // Only the first word changes; the line must have at least four words or at() throws.
    qrn[23] = "0 " + w.at(1) + " " + w.at(2) + " " + w.at(3);
  }
  qrn[29] = rehab ? "1 25.0 0.90" : "0 25.0 0.90";
  qrn[33] = std::to_string(p.trafficMode);
  qrn[34] = p.trafficMode == 1 ? p.name + "_traffic.txt" : "60.0       operational speed, mph";
  qrn[35] = Fixed(p.tirePressure, 1) + "      tire pressure, psi";
  // The second word is the layer count N, which ReadSampleLayer reads back.
  qrn.push_back("1 " + std::to_string(N));
  std::vector<SampleLayer> samples;
  for (int i = 1; i <= N; ++i) {
    const MaterialSource src = SourceOf(p.layers[i - 1].material);
    samples.push_back(ReadSampleLayer(examples / src.sample / (std::string(src.sample) + ".qrn"), src.layer));
    const auto w = Words(samples.back().listLine);
    // Keeps the sample's code, material and interface words, with this project's thickness in
    // place of the sample's.
    qrn.push_back(std::to_string(i) + "  " + w.at(1) + "  " + w.at(2) + "  " + w.at(3) + "  " +
                  Fixed(p.layers[i - 1].thickness, 2) + "  0.0");
  }
  // These two lines come between the list and the records, which is why ReadSampleLayer starts its
  // search two lines after the list.
  qrn.push_back("0 1 2");
  qrn.push_back("0.25 0.50");
  for (int i = 1; i <= N; ++i) {
    qrn.push_back(std::to_string(i));
    for (const auto& l : samples[i - 1].record) qrn.push_back(l);
  }
  WriteLines(file(".qrn"), qrn);

  // --- companion files of the materials.
  copy("flexible", "flexibleCalibrationFactor.dat", "CalibrationFactor.dat");
  copy("flexible", "flexibleGWT.tmp", "GWT.tmp");
  if (p.strainOutputs) copy("flexible", "flexibleResponse.txt", "Response.txt");
  std::vector<std::string> pf = {"** Material file of project " + p.name + ": one section per asphalt layer"};
  std::vector<std::string> calibration;
  int asphaltLayers = 0;
  for (int i = 1; i <= N; ++i) {
    const MaterialSource src = SourceOf(p.layers[i - 1].material);
    // Only asphalt materials have a master curve. The csv takes this project's layer number; for
    // example, an overlay in layer 1 is copied to <name>HMA1Input_MC.csv.
    if (!src.masterCurve) continue;
    ++asphaltLayers;
    const std::string csv = "HMA" + std::to_string(i) + "Input_MC.csv";
    pf.push_back("**    Asphalt layer " + std::to_string(i));
    pf.push_back("Master curve source (1 = " + csv + ", 0 = binder-based equation)");
    pf.push_back("1");
    copy(src.sample, src.masterCurve, csv);
    calibration.push_back(std::to_string(i) + " -3.35412 1.5606 0.4791 1.0 1.0 1.0");
  }
  WriteLines(file(".pf"), pf);
  // The count line goes first, and it can only be written once the loop has counted the asphalt
  // layers.
  calibration.insert(calibration.begin(), std::to_string(asphaltLayers) + " asphalt_layers");
  WriteLines(file("multilayerCalibration.txt"), calibration);

  // --- existing layers.
  if (rehab) {
    // The file starts with one line per layer giving its number and age (0 for new layers), then a
    // heading and one line of fixed values for each existing layer.
    std::vector<std::string> info;
    for (int i = 1; i <= N; ++i)
      info.push_back(std::to_string(i) + " " + Fixed(p.layers[i - 1].existing ? p.existingAge : 0.0, 1));
    for (int i = 1; i <= N; ++i) {
      const Layer& layer = p.layers[i - 1];
      if (!layer.existing) continue;
      info.push_back("Layer " + std::to_string(i) + ", existing");
      switch (layer.material) {
        case Material::ExistingAsphalt:
          info.push_back("2 " + Fixed(p.existingCracking, 1) + " 0.20 0.0 0");
          break;
        case Material::CementTreatedBase:
          info.push_back("1 1 " + Fixed(p.existingStabilizedModulus, 1) + " 0");
          break;
        case Material::ConcreteSlab:
          info.push_back("1 12.0 15.0 1 2 4100000.0 3900000.0 0");
          break;
        case Material::GranularBase:
          info.push_back("1 2 24500.0 0.90 26800.0 0.90 0.05");
          break;
        // Among the designs drawn here, the existing layer that reaches this case is the subgrade.
        default:
          info.push_back("1 1 10500.0 1.00 0.08");
          break;
      }
    }
    WriteLines(file("_Rehab_Info.dat"), info);
  }
  // Only OverlayOnSlab has a slab.
  const bool slab = std::any_of(p.layers.begin(), p.layers.end(),
                                [](const Layer& l) { return l.material == Material::ConcreteSlab; });
  if (slab) {
    copy("ac_over_pcc", "ac_over_pccdoweled.txt", "doweled.txt");
    for (const char* suffix : {"PredictedPCCStrength.csv", "JPCP_Cracking.csv"}) {
      auto lines = ReadLines(examples / "ac_over_pcc" / (std::string("ac_over_pcc") + suffix));
      // One line per analysis month: repeat the last month when the
      // analysis is longer than the sample's.
      while (static_cast<int>(lines.size()) < p.months + 1) {
        auto f = Split(lines.back(), ',');
        f.at(0) = std::to_string(static_cast<int>(lines.size()));
        std::string l;
        for (std::size_t k = 0; k < f.size(); ++k) l += (k ? "," : "") + f[k];
        lines.push_back(l);
      }
      WriteLines(file(suffix), lines);
    }
  }

  // --- traffic.
  if (p.trafficMode == 0) {
    auto general = ReadLines(examples / "flexible" / "flexible_GeneralOutput.csv");
    auto f = Split(general.at(0), ',');
    f.at(1) = Fixed((p.months + 0.01) / 12.0, 6);
    f.at(5) = Fixed(p.tirePressure, 1);
    general[0].clear();
    for (std::size_t k = 0; k < f.size(); ++k) general[0] += (k ? "," : "") + f[k];
    WriteLines(file("_GeneralOutput.csv"), general);
    for (const char* axle : {"Single", "Tandem", "Tridem", "Quad"})
      copy("flexible", std::string("flexible_") + axle + "AxleOutput.csv", std::string("_") + axle + "AxleOutput.csv");
  } else {
    auto t = ReadLines(examples / "flexible_mode1" / "flexible_mode1_traffic.txt");
    static const char* const kFrequency[] = {"15.0", "12.0", "10.0", "8.0"};
    std::string frequencies;
    // Asphalt layers 1-4 get 15, 12, 10 and 8 Hz, and any later layer gets 8 Hz; two asphalt
    // layers give "15.0 12.0".
    for (int k = 0; k < asphaltLayers; ++k) frequencies += std::string(k ? " " : "") + kFrequency[std::min(k, 3)];
    t.at(0) = std::to_string(asphaltLayers) + "        Number of asphalt layers with a loading frequency";
    t.at(1) = frequencies + "        Loading frequency of each asphalt layer (Hz)";
    t.at(3) = Date(opening);
    // The last analysis month. With opening 3 and 12 months, this runs from "08/01/2025" to
    // "07/01/2026".
    t.at(4) = Date(opening + p.months - 1);
    t.at(8) = Fixed(p.tireLoad, 1) + "   Load per tire (lbf)";
    t.at(9) = Fixed(p.tirePressure, 1) + "    Tire pressure (psi)";
    // Radius of a circle carrying the load at the tire pressure: 4,500 lbf at 100 psi gives
    // sqrt(14.32), about 3.785 in.
    t.at(10) = Fixed(std::sqrt(p.tireLoad / p.tirePressure / 3.141592653589793), 6) + "    Contact radius (in)";
    WriteLines(dir / (p.name + "_traffic.txt"), t);
  }

  // --- climate: the flexible sample's months, values moved to these nodes.
  const SampleClimate climate = ReadSampleClimate(examples);
  // The climate has to cover the months from May 2025 to the opening plus the analysis months and
  // one more. Opening 12 with 24 months needs 37 sample months, and fewer makes this throw.
  const int periods = opening + p.months + 1;
  if (periods > static_cast<int>(climate.periods.size()))
    throw std::runtime_error("project generator: the sample climate is too short");
  const int n = static_cast<int>(p.nodes.size());
  std::vector<std::string> space = {std::to_string(n + 1) + ",Number of nodes plus one",
                                    "Node,Layer,Thickness (in)"};
  // Base nodes take sample nodes 7 then 8, and subgrade nodes take 9 to 12, with the fourth and
  // any later ones repeating 12. Every other node takes sample node 0.
  std::vector<int> sampleNode(n);  // 0-based sample node whose values node k takes
  std::vector<double> midDepth(n);
  double top = 0.0;
  int baseRank = 0, subgradeRank = 0;
  for (int k = 0; k < n; ++k) {
    const Node& node = p.nodes[k];
    space.push_back(std::to_string(k + 1) + "," + std::to_string(node.layer) + "," + Fixed(node.thickness, 2));
    // Depth is measured from the surface down through all earlier nodes.
    midDepth[k] = top + 0.5 * node.thickness;
    top += node.thickness;
    const Material m = p.layers[node.layer - 1].material;
    if (m == Material::GranularBase) sampleNode[k] = 7 + std::min(baseRank++, 1);
    else if (m == Material::Subgrade) sampleNode[k] = 9 + std::min(subgradeRank++, 3);
    else sampleNode[k] = 0;
  }
  space.push_back(std::to_string(periods) + ",Number of months");
  std::vector<std::string> fatigue;
  for (int q = 0; q < periods; ++q) {
    const auto& blocks = climate.periods[q];
    // Written back as the count of additional sub-periods, the inverse of the +1 in
    // ReadSampleClimate.
    space.push_back(std::to_string(blocks.size() - 1) + ",Additional sub-periods in month " + std::to_string(q + 1));
    for (std::size_t s = 0; s < blocks.size(); ++s) {
      const SampleSubPeriod& b = blocks[s];
      if (s == 1) space.push_back(b.skipLine);
      space.push_back(b.header);
      for (int k = 0; k < n; ++k) space.push_back(std::to_string(k + 1) + "," + b.nodeValues.at(sampleNode[k]));
      space.push_back(b.closing);
      fatigue.push_back(Split(b.header, ',').at(0));
      fatigue.push_back("Node,Depth (in),Q1,Q2,Q3,Q4,Q5,Min,Max");
      for (int k = 0; k < n; ++k) {
        // Only asphalt nodes get a line, keyed by the project's node number and valued at the
        // node's mid-depth.
        if (!IsAsphalt(p.layers[p.nodes[k].layer - 1].material)) continue;
        const auto v = TemperaturesAt(climate, b, midDepth[k]);
        std::string line = std::to_string(k + 1) + "," + Fixed(midDepth[k], 3);
        for (double x : v) line += "," + Fixed(x, 1);
        fatigue.push_back(line);
      }
    }
  }
  // The "#" line closes the blocks, and the line after it is the mean air temperature line, as
  // ReadSampleClimate expects.
  fatigue.push_back("#");
  fatigue.push_back(climate.meanAirTemperatureLine);
  WriteLines(file("_space.dat"), space);
  WriteLines(file("_fatigue.dat"), fatigue);
  return dir;
}

}  // namespace population

/*
 * Reads the three climate files named from the project path into ICM_Input's public arrays, and
 * SetFileNames must run before any reader. ReadSpaceFile fills the node list, the node count of
 * each layer, and the period and sub-period counts. For each running sub-period record it also
 * stores a modulus factor and a water content per node, and it adds up subPeriodTotal.
 * ReadFatigueFile then needs nodeCount, subPeriodTotal and nodeLayerType to place the asphalt
 * quintile temperatures into those same records by block number. ReadTstFile stands apart from the
 * other two and reduces the .tst records to half-month statistics.
 */
#include "driver/climate_input.h"

#include <cmath>

#include "driver/comma_lines.h"
#include "driver/validation.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace velmo {

namespace {

// Water content, percent, of a volumetric value: x 100 / (unit weight /
// 62.4). A layer without a unit weight (a concrete slab has none) gets 0.0
// instead of an infinite or NaN value that nothing reads.
double WaterContent(double volumetric, double unitWeightRatio) {
  // Example: a volumetric 0.25 with a ratio of 2.0 (unit weight 124.8) gives 0.25 x 100 / 2.0 =
  // 12.5 percent; a negative ratio also gives 0.0.
  return unitWeightRatio > 0.0 ? volumetric * 100.0 / unitWeightRatio : 0.0;
}

// Field `index` of the current line: a volumetric moisture, refused at its
// field when it is no share of a soil's volume.
double Moisture(const CommaLines& in, std::size_t index, const std::string& what) {
  // Number already refuses text and implausible magnitudes. The bound check then adds the moisture
  // range and names the field from 1, so index 2 is reported as field 3.
  const double value = in.Number(index, what.c_str());
  CheckBound(Bound::VolumetricMoisture, value, in.name(), in.lineNumber(),
             "field " + std::to_string(index + 1) + ": " + what);
  return value;
}

}  // namespace

void ICM_Input::SetFileNames(const std::string& projectPath) {
  const std::string folder = platform::FolderOf(projectPath);
  // Example: the project path jobs/road.qrn gives folder jobs/ and stem road, so the files are
  // jobs/road_space.dat, jobs/road_fatigue.dat and jobs/road.tst.
  const std::string stem = platform::CutAtFirstQrn(platform::FileNameOf(projectPath));
  spaceName_ = folder + stem + "_space.dat";
  fatigueName_ = folder + stem + "_fatigue.dat";
  tstName_ = folder + stem + ".tst";
}

void ICM_Input::ReadSpaceFile(const double* unitWeightRatio, int nInputLayers, int skipLast) {
  CommaLines in(spaceName_);

  in.Next(1, "the node count");
  // The file's first number is one more than the node count, so a 6 there gives nodeCount 5.
  nodeCount = in.Int(0, "the node count + 1") - 1;
  if (nodeCount < 1 || nodeCount > kMaxClimateNodes) {
    in.Refuse("node count " + std::to_string(nodeCount) + " is outside 1.." +
              std::to_string(kMaxClimateNodes) + " (the first number is the node count + 1)");
  }
  // Without a bedrock layer each block's closing line fills the two node
  // slots after the last node.
  if (skipLast == 0 && nodeCount + 2 > kNodeSlots) {
    in.Refuse("node count " + std::to_string(nodeCount) + " leaves no room for the two values of "
              "the closing line of each sub-period; at most " + std::to_string(kNodeSlots - 2) +
              " nodes when the last layer is not bedrock");
  }
  in.Skip("the node header line");

  // runLength counts the nodes in the current layer's run. It is written to layerNodeCount when
  // the layer changes, and once more after the loop for the last layer.
  int runLength = 0;
  double surfaceThickness = 0.0;  // of the nodes of input layer 1
  for (int k = 0; k < nodeCount; ++k) {
    in.Next(3, "a node row (number, layer, thickness)");
    const int layer = in.Int(1, "the node's layer");
    if (layer < 1 || layer > nInputLayers) {
      in.Refuse("node " + std::to_string(k + 1) + " lies in layer " + std::to_string(layer) +
                ", outside the project's layers 1.." + std::to_string(nInputLayers));
    }
    // Nodes run from the surface down: layer by layer, each layer one
    // contiguous run, the first node in layer 1.
    const bool inOrder =
        k == 0 ? layer == 1 : (layer == nodeLayer[k - 1] || layer == nodeLayer[k - 1] + 1);
    if (!inOrder) {
      in.Refuse("node " + std::to_string(k + 1) + " lies in layer " + std::to_string(layer) +
                "; the nodes must run down the layers in order, starting in layer 1, each layer "
                "in one contiguous run");
    }
    nodeLayer[k] = layer;
    nodeThickness[k] = in.Number(2, "the node's thickness");
    CheckBound(Bound::LayerThickness, nodeThickness[k], in.name(), in.lineNumber(),
               "field 3: the thickness of node " + std::to_string(k + 1));
    // Layer 1 is checked against the surface bound only when the project has more than one input
    // layer. The check runs on the running sum, so the message names the node that pushes the sum
    // past the bound.
    if (layer == 1 && nInputLayers > 1) {
      surfaceThickness += nodeThickness[k];
      CheckBound(Bound::SurfaceLayerThickness, surfaceThickness, in.name(), in.lineNumber(),
                 "field 3: the nodes of layer 1 down to node " + std::to_string(k + 1) +
                     " add up to a surface layer that");
    }
    // Example: node layers 1,1,2,2,2 store layerNodeCount[1] = 2 when node 3 opens layer 2, then
    // layerNodeCount[2] = 3 after the loop.
    if (k > 0 && layer != nodeLayer[k - 1]) {
      layerNodeCount[nodeLayer[k - 1]] = runLength;
      runLength = 0;
    }
    ++runLength;
  }
  layerNodeCount[nodeLayer[nodeCount - 1]] = runLength;

  in.Next(1, "the period count");
  periodCount = in.Int(0, "the period count");
  periodCountLine_ = in.lineNumber();
  // A period count of zero or less ends the read with no records, subPeriodTotal unchanged and
  // closingValuesStored_ not set.
  if (periodCount < 1) return;
  // subPeriodCount is indexed from 1, so kPeriodSlots - 1 is the largest period count that fits.
  if (periodCount > kPeriodSlots - 1) {
    in.Refuse("period count " + std::to_string(periodCount) + " is more than the " +
              std::to_string(kPeriodSlots - 1) + " periods the analysis holds");
  }

  // The values below the last node use the unit weight ratio of the last node's layer.
  const double lastLayerRatio = unitWeightRatio[nodeLayer[nodeCount - 1]];
  closingValuesStored_ = skipLast == 0;
  // r numbers sub-period records across all periods from 1, so records[0] is never filled.
  // Example: three periods of 2, 1 and 2 sub-periods fill records 1 to 5.
  int r = 0;
  for (int p = 1; p <= periodCount; ++p) {
    in.Next(1, "the sub-period count of a period");
    const int extra = in.Int(0, "the sub-period count");
    if (extra < 0) {
      in.Refuse("period " + std::to_string(p) + " has a negative sub-period count");
    }
    // The file gives the number of sub-periods beyond the first, so 0 means one sub-period and 1
    // means two.
    subPeriodCount[p] = extra + 1;
    for (int s = 1; s <= subPeriodCount[p]; ++s) {
      ++r;
      if (r > kSubPeriodRecordSlots - 1) {
        in.Refuse("more than " + std::to_string(kSubPeriodRecordSlots - 1) +
                  " sub-period blocks; the analysis holds no more");
      }
      ++subPeriodTotal;
      SubPeriodRecord& rec = records[r];
      // A separator line is skipped only before the second sub-period of a period; the header of
      // any later sub-period follows the previous block directly.
      if (s == 2) in.Skip("the separator line before a second sub-period");
      in.Skip("the header line of a sub-period block");
      // lineNumber is the header line just skipped, so the first node row is the line after it.
      nodeRowsLine_[r] = in.lineNumber() + 1;
      for (int k = 0; k < nodeCount; ++k) {
        in.Next(3, "a node row of a sub-period (node, modulus factor, moisture)");
        rec.nodeValue1[k] = in.Number(1, "the modulus factor");
        const double moisture =
            Moisture(in, 2, "the volumetric moisture of node " + std::to_string(k + 1));
        rec.nodeValue2[k] = WaterContent(moisture, unitWeightRatio[nodeLayer[k]]);
      }
      // The closing line is always read and its four fields checked, even when skipLast discards
      // its values.
      in.Next(4, "the closing line of a sub-period (four values)");
      if (skipLast == 0) {
        // Slots nodeCount and nodeCount + 1 hold the values below the last node; the earlier
        // nodeCount + 2 check keeps both inside kNodeSlots.
        rec.nodeValue1[nodeCount] = in.Number(0, "the modulus factor below the last node");
        rec.nodeValue2[nodeCount] =
            WaterContent(Moisture(in, 1, "the volumetric moisture below the last node"),
                         lastLayerRatio);
        rec.nodeValue1[nodeCount + 1] = in.Number(2, "the second modulus factor below the last node");
        rec.nodeValue2[nodeCount + 1] = WaterContent(
            Moisture(in, 3, "the second volumetric moisture below the last node"), lastLayerRatio);
      }
    }
  }
}

// Blocks are read until a line beginning with '#'. A block's first line is read raw and only
// tested for '#'; then its header is skipped and asphaltNodes rows follow. Block b fills
// records[b], which matches the running sub-period number r of _space.dat.
void ICM_Input::ReadFatigueFile(int asphaltNodes) {
  CommaLines in(fatigueName_);
  int block = 0;
  bool closed = false;
  std::string line;
  while (in.NextRaw(line)) {
    if (!line.empty() && line[0] == '#') {
      closed = true;
      break;
    }
    ++block;
    if (block > kSubPeriodRecordSlots - 1) {
      in.Refuse("more than " + std::to_string(kSubPeriodRecordSlots - 1) +
                " sub-period blocks; the analysis holds no more");
    }
    in.Skip("the column header of a sub-period block");
    SubPeriodRecord& rec = records[block];
    for (int n = 0; n < asphaltNodes; ++n) {
      // Nine fields: an empty field vanishes and would move a later value
      // into a quintile.
      in.Next(9, "an asphalt node row (node, depth, five quintile values, lowest and highest)");
      const int node = in.Int(0, "the node number");
      const int k = node - 1;
      // The node number picks the slot, so rows may come in any order. Each row must name an
      // Asphalt node of _space.dat, and a node named twice keeps its last values.
      if (k < 0 || k >= nodeCount || (nodeLayerType[k] != Asphalt)) {
        in.Refuse("node " + std::to_string(node) + " is not an asphalt node of _space.dat");
      }
      for (int q = 0; q < 5; ++q) {
        static const char* const kQuintile[5] = {"quintile 1 temperature", "quintile 2 temperature",
                                                 "quintile 3 temperature", "quintile 4 temperature",
                                                 "quintile 5 temperature"};
        // Quintiles come from fields 3 to 7; the depth in field 2 and the lowest and highest
        // values in fields 8 and 9 are checked for presence only.
        rec.quintileValues[k][q] = in.Number(2 + q, (std::string("the ") + kQuintile[q]).c_str());
        CheckBound(Bound::Temperature, rec.quintileValues[k][q], in.name(), in.lineNumber(),
                   "field " + std::to_string(3 + q) + ": the " + kQuintile[q] + " of node " +
                       std::to_string(node));
      }
    }
  }
  // A file that ends before any '#' line has no mean annual temperature line to read.
  if (!closed) {
    platform::RefuseInput(fatigueName_, in.lineNumber(),
                          "no line beginning with '#' closes the sub-period blocks");
  }
  // More blocks than _space.dat defines are accepted; fewer are refused.
  if (block < subPeriodTotal) {
    in.Refuse("holds " + std::to_string(block) + " sub-period blocks, fewer than the " +
              std::to_string(subPeriodTotal) + " of _space.dat");
  }
  in.Next(1, "the mean annual air temperature");
  meanAnnualAirTemperature = in.Number(0, "the mean annual air temperature");
  CheckBound(Bound::Temperature, meanAnnualAirTemperature, in.name(), in.lineNumber(),
             "the mean annual air temperature");
}

namespace {

// Running sums of one half-month for the two values: s holds the sum with its sign reversed, q the
// sum of squares, and n the records counted.
struct HalfSums {
  double s[2] = {};  // sign-reversed sums
  double q[2] = {};  // sums of squares
  int n = 0;
};

}  // namespace

// After two header lines, reads records of a code and two values. The code's tens-of-thousands
// digit pair gives the month and its hundreds pair the day; example: code 5071612 gives month 7,
// day 16.
bool ICM_Input::ReadTstFile() {
  platform::TextReader in;
  if (!in.Open(tstName_)) return false;  // optional: the statistics stay zero
  LimitMagnitudes(in);

  int monthIndex = 0;
  // Stores mean and standard deviation of one half for the current monthIndex, refusing a month
  // past kTstMonths.
  auto store = [&](const HalfSums& h, int half) {
    if (monthIndex >= kTstMonths) {
      platform::RefuseInput(tstName_, in.line(),
                            "holds more than " + std::to_string(kTstMonths) +
                                " months; the analysis holds no more");
    }
    // An empty half divides its zero sum by 1, so its mean is 0 rather than NaN.
    const double n = h.n == 0 ? 1.0 : static_cast<double>(h.n);
    for (int v = 0; v < 2; ++v) {
      TstStatistics[0][half][v][monthIndex] = h.s[v] / (n * 1000000.0);
      // A half of one counted record has no spread; rounding must not turn
      // a zero spread into the root of a negative number.
      double sd = 0.0;
      if (n > 1.0) {
        // The sample variance comes from the running sums, and the reversed sign of s cancels in
        // the square. Example: values 2 and 4 give q = 20 and s = -6, so (20 - 36 / 2) / 1 = 2 and
        // sd = sqrt(2) / 1e6.
        const double variance = (h.q[v] - h.s[v] * h.s[v] / n) / (n - 1.0);
        sd = variance > 0.0 ? std::sqrt(variance) / 1000000.0 : 0.0;
      }
      TstStatistics[1][half][v][monthIndex] = sd;
    }
  };

  in.SkipLine();
  in.SkipLine();
  int code = 0;
  double v1 = 0.0, v2 = 0.0;
  in.Read(code);
  in.Read(v1);
  in.Read(v2);
  in.ThrowIfFailed();
  // The first record seeds the first half with n = 1 whatever its values are, and its month starts
  // the walk.
  HalfSums h;
  h.s[0] = -v1;
  h.s[1] = -v2;
  h.q[0] = v1 * v1;
  h.q[1] = v2 * v2;
  h.n = 1;
  int currentMonth = (code / 10000) % 100;
  bool firstHalfStored = false;

  while (!in.AtEnd()) {
    in.Read(code);
    in.ThrowIfFailed();
    const int day = (code / 100) % 100;
    const int month = (code / 10000) % 100;
    // The first day-16 record of the current month closes the first half; firstHalfStored stops
    // later day-16 records from closing it again.
    if (day == 16 && month == currentMonth && !firstHalfStored) {
      store(h, 0);
      firstHalfStored = true;
      h = HalfSums();
    } else if (month != currentMonth) {
      store(h, 1);
      currentMonth = month;
      ++monthIndex;
      h = HalfSums();
      firstHalfStored = false;
    }
    in.Read(v1);
    in.Read(v2);
    in.ThrowIfFailed();
    // Only positive values enter the sums. A record counts once in the shared n if either value is
    // positive, and both values' statistics divide by that n.
    if (v1 > 0.0 || v2 > 0.0) ++h.n;
    if (v1 > 0.0) {
      h.s[0] -= v1;
      h.q[0] += v1 * v1;
    }
    if (v2 > 0.0) {
      h.s[1] -= v2;
      h.q[1] += v2 * v2;
    }
  }
  return true;
}

}  // namespace velmo

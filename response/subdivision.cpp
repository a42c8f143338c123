#include "response/subdivision.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/run_error.h"

namespace velmo {

namespace {

// Pieces of a layer h thick at the cut limit: trunc(h / limit) + 1.
double Pieces(double h, double limit) {
  return static_cast<double>(static_cast<long long>(std::min(h / limit, 1e15))) + 1.0;
}

// The count of the stop message is that of the interfaces at the cut that
// overflows; the text after it says how many sublayers the whole structure
// needs at this depth and how many the solver holds.
[[noreturn]] void TooManyLayers(double interfaceCount, double layersNeeded, double t) {
  char count[32];
  if (interfaceCount < 1e9)
    std::snprintf(count, sizeof count, "%3lld", static_cast<long long>(interfaceCount));
  else
    std::snprintf(count, sizeof count, "%.3g", interfaceCount);
  char detail[128];
  std::snprintf(detail, sizeof detail,
                ": the layers need %.15g sublayers at depth/radius %.6g, the solver holds %d",
                layersNeeded, t, kMaxSystemLayers);
  throw platform::RunError(platform::ErrorKind::NumericalLimit, "", 0,
                           std::string("NUMBER OF LAYER IS INCREASED TO ") + count + " LAYERS" +
                               detail);
}

}  // namespace

void SUBLAYER(WorkingLayerSystem& sys) {
  const double limit = 30.0 * sys.depthRatio;
  double* depth = sys.sysDepth;
  int n = sys.nLayers;
  int i = 1;
  while (i <= n - 1) {
    const double top = i == 1 ? 0.0 : depth[i - 1];
    const double h = depth[i] - top;
    if (!(h > limit)) {
      ++i;
      continue;
    }
    const double pieces = Pieces(h, limit);
    const double interfaces = (n - 1) + (pieces - 1.0);
    if (interfaces > kMaxSystemLayers - 1) {
      // Layers 1..i-1 are cut already and thinner than the limit: the count
      // over the system as it stands is that of the whole structure.
      sys.nLayers = n;
      TooManyLayers(interfaces, SubdividedLayerCount(sys), sys.depthRatio);
    }
    const int k = static_cast<int>(pieces);
    // The bottom layer first, then layers i..n-1 move k - 1 places down.
    sys.sysModulus[n + k - 1] = sys.sysModulus[n];
    sys.sysPoisson[n + k - 1] = sys.sysPoisson[n];
    for (int j = n - 1; j >= i; --j) {
      depth[j + k - 1] = depth[j];
      sys.sysModulus[j + k - 1] = sys.sysModulus[j];
      sys.sysBond[j + k - 1] = sys.sysBond[j];
      sys.sysPoisson[j + k - 1] = sys.sysPoisson[j];
    }
    const double piece = h / k;
    for (int s = 1; s <= k - 1; ++s) {
      const int j = i + s - 1;
      depth[j] = top + s * piece;
      sys.sysModulus[j] = sys.sysModulus[i + k - 1];
      sys.sysPoisson[j] = sys.sysPoisson[i + k - 1];
      sys.sysBond[j] = 1.0;
    }
    n += k - 1;
    i += k;
  }
  sys.nLayers = n;
  depth[n] = depth[n - 1];
}

double SubdividedLayerCount(const WorkingLayerSystem& sys) {
  const double limit = 30.0 * sys.depthRatio;
  double layers = 1.0;  // the bottom layer
  for (int i = 1; i <= sys.nLayers - 1; ++i) {
    const double top = i == 1 ? 0.0 : sys.sysDepth[i - 1];
    const double h = sys.sysDepth[i] - top;
    layers += h > limit ? Pieces(h, limit) : 1.0;
  }
  return layers;
}

}  // namespace velmo

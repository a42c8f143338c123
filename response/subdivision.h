// Layer subdivision of the layered elastic solver.
//
// Before the layer system is solved for a depth ratio t (depth / contact
// radius), every layer above the semi-infinite bottom one that is thicker
// than 30 t is cut into k = trunc(h / (30 t)) + 1 equal, fully bonded
// sublayers; the interface under the cut layer keeps its bond value. This
// keeps every exponent 2 m h of the system within range for the transform
// nodes a depth needs. Depths are in units of the contact radius.
//
// A cut that would give more than 35 layers prints
// "  NUMBER OF LAYER IS INCREASED TO " + count (width 3) + " LAYERS" on the
// console (count = new interface count), pauses for Enter when standard input
// is a terminal, and throws platform::RunError (NumericalLimit); the system
// is then left partly cut.
#pragma once

#include "response/band_solver.h"

namespace velmo {

// Works on sys.nLayers, sysDepth, sysModulus, sysPoisson, sysBond; reads
// sys.depthRatio.
void SUBLAYER(WorkingLayerSystem& sys);

}  // namespace velmo

// Layer subdivision of the layered elastic solver.
//
// Before the layer system is solved for a depth ratio t (depth / contact
// radius), every layer above the semi-infinite bottom one that is thicker
// than 30 t is cut into k = trunc(h / (30 t)) + 1 equal, fully bonded
// sublayers; the interface under the cut layer keeps its bond value. This
// keeps every exponent 2 m h of the system within range for the transform
// nodes a depth needs. Depths are in units of the contact radius.
//
// A cut that would give more layers than the working system holds
// (kMaxSystemLayers, band_solver.h) throws platform::RunError
// (NumericalLimit) whose text starts "NUMBER OF LAYER IS INCREASED TO " +
// count (width 3) + " LAYERS", the count being the new interface count at
// that cut, and goes on with the sublayers the whole structure needs at the
// depth and the solver's limit; the system is then left partly cut. Nothing
// is printed: the caller reports the error.
#pragma once

#include "response/band_solver.h"

namespace velmo {

// Works on sys.nLayers, sysDepth, sysModulus, sysPoisson, sysBond; reads
// sys.depthRatio.
void SUBLAYER(WorkingLayerSystem& sys);

// Layers SUBLAYER gives sys at sys.depthRatio, however many (no cut is made,
// no room is needed): the bottom layer plus trunc(h / (30 t)) + 1 per layer
// above it that is thicker than 30 t, one per other layer.
double SubdividedLayerCount(const WorkingLayerSystem& sys);

}  // namespace velmo

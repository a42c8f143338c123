// Quadrature tables of the layered elastic solver: the smallest nodes of
// high-order Gauss-Laguerre rules with their weights, for integrals
// int_0^inf exp(-x) f(x) dx ~ sum_j w_j f(x_j) (exp(-x) is inside the
// weights). Node j = 0 is the largest abscissa kept, node nNodes - 1 the
// smallest; a solver that numbers nodes from 1 reads node j at index j - 1.
//
// The tables are generated source (tools/laguerre_tables_gen.cpp, long
// double); each kept weight is exact to double precision, and the kept
// weights of each table add up to 1 within 3e-8 (the nodes left out carry
// less).
#pragma once

namespace velmo {

struct QuadratureTable {
  int nNodes;              // nodes kept
  int ruleOrder;           // order of the Gauss-Laguerre rule they come from
  const double* abscissa;  // decreasing
  const double* weight;
};

extern const QuadratureTable kLaguerre750;   // order 20000: shallow depths (t <= 0.15)
extern const QuadratureTable kLaguerre500;   // order 10000: 0.15 < t < 3; the single-depth solver
extern const QuadratureTable kLaguerre250;   // order 2000: t >= 3
extern const QuadratureTable kLaguerre1000;  // order 1000, 500 nodes: kept for the grid solvers

// Copy the 500 abscissae / weights of the order-1000 table into the caller's
// arrays (room for 500 each).
void TABLE1000X(double* abscissa);
void TABLE1000W(double* weight);

}  // namespace velmo

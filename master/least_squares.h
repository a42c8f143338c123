// Linear least squares in double precision by Householder QR.
//
// LeastSquares solves min |A x - b| for an m x n matrix A (m >= n, row-major)
// without forming the normal equations, so a badly scaled basis (log t and
// (log t)^2) loses no more accuracy than the problem itself has.
// RegressWithIntercept fits y = c0 + c1 x1 + ... + ck xk (multiple linear
// regression with an intercept) and returns (c0, c1, ..., ck).
// A rank-deficient system (a column that is a combination of the others, or
// fewer observations than coefficients) and non-finite data throw
// platform::RunError (NumericalLimit).
#pragma once

#include <vector>

namespace master {

std::vector<double> LeastSquares(std::vector<double> a, int rows, int columns, std::vector<double> b);

// regressors[r] holds the k regressor values of observation r.
std::vector<double> RegressWithIntercept(const std::vector<std::vector<double>>& regressors,
                                         const std::vector<double>& response);

}  // namespace master

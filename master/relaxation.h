// Relaxation modulus of an asphalt mix from its creep compliance.
//
// The compliance is a generalized Voigt-Kelvin (Prony) series with p = 2..4
// retardation elements and a dashpot:
//   D(t) = D0 + sum_k Dk (1 - exp(-t / tau_k)) + t / etaV      (1/psi, s)
// and the relaxation modulus that answers it is a Prony series of p + 1
// Maxwell terms:
//   E(t) = sum_i E_i exp(-t / tau_r,i)                            (psi, s)
// found from s E(s) s D(s) = 1 in the Laplace domain: the relaxation rates
// are the roots of a polynomial of degree p + 1 (Laguerre's method in single
// precision) and the moduli are the residues of its partial fractions.
//
// With positive Prony coefficients the rates are real, positive and
// interlace with the retardation rates, and the moduli are positive. An
// element of at most 1e-4 of the total compliance is left out of the
// conversion and gets a term of modulus 0 at its own rate. A rate that comes
// out complex, not positive or not finite, and a modulus that is negative or
// not finite, is a failed check: the routines add their records to the
// error log and throw platform::RunError(ModelCheckFailed). Complex rates
// stop the conversion rather than let it go on with their real parts, which
// answer no compliance (see POLY).
//
// The model stage that writes `MODULUS.OUT` and runs the thermal cracking
// prediction is model_stage.h. Times in seconds of reduced time at the
// first test temperature; the shift-factor table is in degrees Celsius.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "master/result_file.h"
#include "platform/result_file.h"

namespace master {

inline constexpr int kMaxRetardationElements = 4;
inline constexpr int kMaxRelaxationTerms = kMaxRetardationElements + 1;

// The relaxation-modulus block: Prony series of the relaxation modulus, the
// shift-factor table and the power-law exponent of the compliance.
struct RelaxationModulus {
  int termCount = 0;                                  // p + 1
  std::array<float, kMaxRelaxationTerms> modulus{};   // E_i, psi
  std::array<float, kMaxRelaxationTerms> relaxationTime{};  // tau_r,i, s, increasing
  int shiftPointCount = 3;
  std::array<float, 3> shiftTemperature{};  // deg C, ascending
  std::array<float, 3> shiftFactor{};       // a_T (1.0 at the first temperature)
  float powerLawExponent = 0.0f;            // m of D(t) = D0 + D1 t^m
};

// Records of `KRESTAL~ERROR.LOG`, each one line without its line end.
using ErrorLogRecords = std::vector<std::string>;

// The folder prefix: the text before its first run of ten blanks.
std::string FolderPrefix(const std::string& folder);

// Compliance series -> relaxation-modulus block. Refuses (InputRefused) an
// element count outside 4..6 and test temperatures that are not strictly
// ascending; throws ModelCheckFailed as described above.
RelaxationModulus DTOEX(int elementCount, float m, const std::array<float, 3>& testTemperatures,
                        const std::array<float, 12>& parameterBlock, ErrorLogRecords& errorLog);

// The same conversion with its inputs read from `COMPLY.IN` (any number of
// test temperatures, at most 3 kept in the table). No step of a run calls it.
RelaxationModulus DTOE(const std::string& complyPath, ErrorLogRecords& errorLog);

// The text of `MODULUS.OUT`: the term count, then per term the modulus and
// the relaxation time, one free-format value per line.
std::string ModulusFileText(const RelaxationModulus& relaxation);

// Interconversion polynomial and its roots. Q(0..p+1): Q(0) = D0 + sum Dk,
// Q(k) = -Dk, Q(p+1) = 1/etaV; lambda(0..p-1) the retardation rates. Fills
// E(0..p) and rho(0..p) (rates, decreasing); throws as described above. The
// residues are scaled by 1 / D0 (the leading coefficient of P), so that the
// moduli sum to the inverse of the compliance at t = 0.
void POLY(const std::vector<float>& Q, std::vector<float>& E, const std::vector<float>& lambda,
          std::vector<float>& rho, int p, ErrorLogRecords& errorLog);

// Coefficients F(0..p) (F[i] of s^i) of prod_j (s + lambda'_j), where
// lambda'_(k-2) = 0 when k > 1 (k counts from 1 as the element index + 1).
std::vector<float> FACT(const std::vector<float>& lambda, int p, int k);

// All roots of the polynomial a(0..m) (a[i] of x^i) by Laguerre's method with
// deflation, sorted by increasing real part.
std::vector<std::complex<float>> ZROOTS(const std::vector<std::complex<float>>& a, int m,
                                        bool polish);

// One root of a(0..m) from the start value x. Returns the iterations used;
// at the cap of 100 it prints "Too many iterations" and keeps the current x.
int LAGUER(const std::vector<std::complex<float>>& a, int m, std::complex<float>& x, float eps,
           bool polish);

// Residues E_i = c prod_k (lambda_k - rho_i) / prod_(j != i) (rho_j - rho_i),
// i = 0..n-1 (n = p + 1). A residue within 1e-4 of the sum of their
// magnitudes is zero within the rounding of single-precision roots and
// becomes 0. A negative or non-finite modulus writes the error log records
// and throws ModelCheckFailed.
void MODULI(const std::vector<float>& rho, const std::vector<float>& lambda, std::vector<float>& E,
            int p, int n, float c, ErrorLogRecords& errorLog);

}  // namespace master

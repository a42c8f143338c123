// Permanent deformation of asphalt and unbound layers by strain hardening:
// the plastic strain reached so far is turned into equivalent past
// repetitions, this step's repetitions are added, and the plastic strain at
// the new total is returned; it never falls below the old value.
//
// Units: strains in/in (the resilient strain enters positive; at or below
// zero the old plastic strain is returned), temperature deg F, depth and
// thickness in, moduli psi, water content percent. Calibration slices as in
// fatigue.h (k[1], k[2], k[3] after the pointer). Inputs where a formula has
// no finite value (a zero calibration coefficient, a water content that
// overflows the unbound model) return the old plastic strain.
#pragma once

namespace velmo {

double AcRutIncrement(double epsP, double epsR, double n, int unused1, double T, double z,
                      int unused2, int unused3, const double* k, double h);
double AcRutEquivalentRepetitions(double epsP, double epsR, double T, double n, const double* k,
                                  double z, double h);
double AcRutStrainRatio(double epsR, double T, double N, const double* k, double z, double h);

// The five leading values (stresses of the step) are not used by the model.
double UnboundRuttingBase(double u1, double u2, double u3, double u4, double u5, double N,
                          double Mr, double Wc, double epsV, double epsP, const double* k,
                          double GWT, double gammaRatio, int form);
double UnboundRuttingSubgrade(double u1, double u2, double u3, double u4, double u5, double N,
                              double Mr, double Wc, double epsV, double epsP, const double* k,
                              double GWT, double gammaRatio, int form);

// Further asphalt forms of the same family.
double AcRutStrainScaled(double unused, double epsR, double N, const double* k, double u2,
                         double u3, double X);
double AcRutRepetitionsScaled(double epsP, double unused, double epsR, double n, const double* k,
                              double u2, double u3, double X);
double AcRutIncrementScaled(double epsP, double epsR, double n, const double* k, double X);
double AcRutStrainExp(double unused, double epsR, double y, double N, const double* k);
double AcRutRepetitionsExp(double epsP, double unused, double epsR, double y, double n,
                           const double* k);
double AcRutIncrementExp(double epsP, double epsR, double y, double n, const double* k);
double AcRutStrainMulti(double epsR, double T, double A, double N, const double* k, double u1,
                        double u2, double p5, double p6, double p7);
double AcRutRepetitionsMulti(double epsP, double epsR, double T, double A, double n,
                             const double* k, double u1, double u2, double p5, double p6,
                             double p7);
double AcRutIncrementMulti(double epsP, double epsR, double T, double A, double n,
                           const double* k, double p5, double p6, double p7);
double PowerLawSeven(double p1, double p2, double p3, double p4, double p5, double p6, double p7);
double LogLawSeven(double p1, double p2, double p3, double p4, double p5, double p6, double p7);
double UnboundRhoStress(double Wc, double p, double Mr);
double UnboundBetaStress(double Wc, double p, double Mr);
double UnboundStrainRatioStress(double Wc, double p, double Mr);
double UnboundRhoMoisture(double Wc);
double UnboundBetaMoisture(double Wc);
double UnboundStrainRatioMoisture(double Wc, double unused, double Mr);

}  // namespace velmo

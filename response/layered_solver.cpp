#include "response/layered_solver.h"

velmo::RehabStrX REHABSTRX;
velmo::RehabStrY REHABSTRY;

// The fleet collector's figures: vardel-collector and a PostgreSQL of the
// benchmark's own, fed by vardel-sim --routers.
#pragma once

#include "figures.h"

bool fleet_figures(const BenchOptions &options);

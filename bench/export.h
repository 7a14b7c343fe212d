// Figure export_rate: vardel-export of a million stored readings to GPX.
#pragma once

#include "figures.h"

bool export_rate(const BenchOptions &options);

// Figures of the coverage cells (bench/cells.cpp).
#pragma once

// cells_query_1y: the cells of one router's year, driven along repeated
// routes at one reading per second, for the whole map view and a city view.
bool cells_query_1y();

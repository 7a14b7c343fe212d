// Figures of the history store (bench/history.cpp).
#pragma once

// history_insert_rate: readings written to SQLite through the store, with
// the coverage cells; history_insert_rate_cells_off the same without them.
bool history_insert_rate();
// history_rss_7d: resident memory after a week of per-second readings and
// the retention run over them.
bool history_rss_7d();

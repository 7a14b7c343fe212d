// Figures of the Verlauf window over a store filled by the benchmark:
// history_chart_7d, history_window_rss, history_pan_max_stall (one group) and
// history_chart_1y.
#pragma once

bool history_chart_7d();
bool history_chart_1y();

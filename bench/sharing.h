// The figures of passing readings on: the relay's fan-out during the UDP
// flood, and the window while the MQTT broker is frozen.
#pragma once

#include "figures.h"

bool relay_fanout(const BenchOptions &options);
bool mqtt_publish_stall(const BenchOptions &options);

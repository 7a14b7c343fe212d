#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::udp_connect() {}
void vardel::tcp_connect() {}
void vardel::open() {}
void vardel::read_udp() {}
void vardel::read_tcp() {}
void vardel::read_serial() {}
void vardel::tcp_connected() {}
void vardel::tcp_disconnected() {}
void vardel::tcp_error() {}

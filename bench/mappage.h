// map_page_ready: the coverage map page of one router's year, written by
// vardel-export and drawn in headless Chromium.
#pragma once

bool map_page_ready();

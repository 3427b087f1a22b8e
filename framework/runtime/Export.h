// Marks the symbols a bundle exports: entry points, host-interface glue, counters and the
// plain-function glue that other components of the host process look up by name.
#pragma once

#define TAVI_EXPORT __attribute__((visibility("default")))

// Identifiers the host and the platform agree on.
#pragma once

// Bundle identifier under which the host registers its function table with the platform.
#define HOST_BUNDLE_IDENTIFIER "org.notationhost.Host"

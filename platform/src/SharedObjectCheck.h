// The check of a bundle's shared object before it is loaded (internal to the platform layer).
#pragma once

#include <string>

namespace platform {

// What is wrong with the shared object at path: unreadable, not a shared library of this machine,
// or cut short (a header, table or segment it names lies past the end of the file). Empty when
// it is whole.
std::string CheckSharedObject(const std::string& path);

} // namespace platform

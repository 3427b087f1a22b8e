// The plug-in menu as the user finds it: items matched by their exact text (a near miss gets a
// suggestion), each item's description and whether it can be chosen now (and why not), and the
// dialog an item opens with every item of it.
#pragma once

#include "simhost/PluginLoader.h"

#include <iosfwd>
#include <string>

namespace hostsim {

// The menu text nearest to text (case, spaces and a trailing "..." aside, then the fewest
// edits); empty when none is near.
std::string NearestMenuText(const std::string& text);
// "unknown item \"<text>\"" and, when there is a near one, "; did you mean \"<nearest>\"?".
std::string UnknownItemLine(const std::string& text);
// Why an item cannot be chosen now, in a few words.
std::string DisabledReason(const simhost::MenuItemState& state);

// The plug-in menu with each item's state ("enabled" or "disabled: <why>") and description.
void PrintMenuDetails(std::ostream& out);

// Prints the item's description and state and, when it says it opens a dialog, chooses it on the
// current document and prints the dialog it opens, item by item, before cancelling it. Answers the
// exit status: 0, kExitUnknownItem or kExitDisabledItem.
int Describe(const std::string& text, std::ostream& out);

} // namespace hostsim

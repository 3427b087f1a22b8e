// The user's answers that make the Hollistane bundle store the selected staves as a staff set,
// for the tests that need a plug-in's stored record in a document (score files).
#pragma once

#include "platform/text.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/PluginLoader.h"
#include "simhost/ScriptedUser.h"

#include <gtest/gtest.h>

namespace testsupport {

// Runs Hollistane's command with its dialog answered: every selected staff picked and stored as
// staff set 2 (setting 20700, key 2). The store shows no alert.
inline void StoreStaffSet(simhost::LoadedPlugin& hollistane) {
    constexpr int16_t kDialog = 20700, kOK = 1, kPickedStaves = 7, kPickAll = 10, kSlot = 14;
    simhost::ScriptedUser& user = simhost::Dialogs::Get().User().In(kDialog);
    user.Press(kPickedStaves);
    user.Press(kPickAll);
    user.Choose(kSlot, 2);
    user.Press(kOK);
    hollistane.Invoke(0);
    for (const simhost::AlertRecord& alert : simhost::Host::Get().Alerts())
        ADD_FAILURE() << "alert: " << platform::text::Utf16ToUtf8(alert.text).value_or("?");
}

} // namespace testsupport

// Checks that a framework call leaves the host as it found it: the same current document, and in
// every open document the same current part.
//     EXPECT_TRUE(LeavesCurrentStateAlone([&] { view.IsVoicedStaff(3); }));
#pragma once

#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

class HostCurrentState {
public:
    HostCurrentState() {
        const simhost::Host& host = simhost::Host::Get();
        document = host.CurrentDocument();
        for (int16_t each : host.Documents())
            parts[each] = host.CurrentPart(each);
    }

    // Success when the host's current document and parts are those taken at construction.
    ::testing::AssertionResult Unchanged() const {
        const HostCurrentState now;
        if (now.document != document)
            return ::testing::AssertionFailure() << "current document " << now.document << ", was " << document;
        for (const auto& [each, part] : parts) {
            const auto found = now.parts.find(each);
            if (found != now.parts.end() && found->second != part)
                return ::testing::AssertionFailure()
                       << "current part of document " << each << " is " << found->second << ", was " << part;
        }
        return ::testing::AssertionSuccess();
    }

private:
    int16_t document = 0;
    std::map<int16_t, int16_t> parts; // by open document: its current part
};

// Runs call and checks that the current document and parts are as they were before it.
template <class Call>::testing::AssertionResult LeavesCurrentStateAlone(Call&& call) {
    const HostCurrentState before;
    call();
    return before.Unchanged();
}

// The fixture of the Drummelow bundle tests: the built bundle started afresh per case, documents
// saved under their titles, with one small option record of their own ('pfRP', which new documents lack), the window
// and its pop-up of groups, and the plug-in's records in the preferences.
#pragma once

#include "BundleTest.h"
#include "ScriptedWindow.h"

#include "host/types.h"
#include "platform/preferences.h"
#include "platform/view.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {

class DrummelowBundleTest : public BundleTest {
protected:
    static constexpr int16_t kWindowID = 20200;
    static constexpr uint32_t kRecordTag = MakeTag("pfRP");
    static constexpr size_t kRecordBytes = 40;
    static constexpr const char* kDomain = "org.tavi.plugins";

    simhost::LoadedPlugin& StartDrummelow() { return StartProductBundle("Drummelow"); }

    static int16_t NewDocument(const std::string& title) {
        simhost::Host& host = simhost::Host::Get();
        const int16_t document = host.NewDocument(title);
        host.SetScoreSize(document, 2, 4);
        // Saved as <title>.musx, which the plug-in shows as its description.
        simhost::ViewState view = host.GetViewState(document);
        view.path = "file:///scores/" + title + ".musx";
        host.SetViewState(document, view);
        host.SetCurrentDocument(document);
        return document;
    }
    // The option record of the tests, its bytes all fill.
    static void PutRecord(int16_t document, uint8_t fill) {
        ASSERT_TRUE(
            simhost::Host::Get().PutRecord(document, kRecordTag, EDataID{}, std::vector<uint8_t>(kRecordBytes, fill)));
    }
    static std::optional<std::vector<uint8_t>> Record(int16_t document) {
        return simhost::Host::Get().GetRecord(document, kRecordTag, EDataID{});
    }

    static OpaqueCocoaWindow* OpenWindow(simhost::LoadedPlugin& plugin) {
        EXPECT_EQ(plugin.Invoke(0), 0);
        OpaqueCocoaWindow* window = simhost::Dialogs::Get().FindWindow(kWindowID);
        EXPECT_NE(window, nullptr);
        return window;
    }
    static std::vector<std::u16string> PopupEntries(OpaqueCocoaWindow* window) {
        const platform::ui::View* popup = scripted_window::View(window, 6);
        std::vector<std::u16string> entries;
        for (int index = 0; index < platform::ui::PopupItemCount(popup); ++index)
            entries.push_back(platform::ui::PopupItemTitle(popup, index));
        return entries;
    }
    static std::u16string ChosenEntry(OpaqueCocoaWindow* window) {
        const platform::ui::View* popup = scripted_window::View(window, 6);
        const int index = platform::ui::PopupSelectedIndex(popup);
        return index < 0 ? std::u16string() : platform::ui::PopupItemTitle(popup, index);
    }
    // The pop-up entry of a group, with or without the bullet of stored data; 0 when none.
    static int EntryOf(OpaqueCocoaWindow* window, const std::u16string& name) {
        const std::vector<std::u16string> entries = PopupEntries(window);
        for (size_t index = 0; index < entries.size(); ++index)
            if (entries[index] == name || entries[index] == u"\u2022" + name) return int(index) + 1;
        return 0;
    }
    static bool ChooseGroup(OpaqueCocoaWindow* window, const std::u16string& name) {
        const int entry = EntryOf(window, name);
        return entry > 0 && scripted_window::Choose(window, 6, entry);
    }

    // The options record: current group, the all-documents choice and the shown groups.
    static std::vector<uint8_t> Options(int16_t currentGroup, int16_t allDocuments, const std::vector<int>& shown) {
        std::vector<uint8_t> bytes(42, 0);
        bytes[0] = uint8_t(currentGroup);
        bytes[2] = 42;
        bytes[4] = uint8_t(allDocuments);
        bytes[6] = 1; // the mask is set
        for (const int group : shown)
            bytes[size_t(26 + 2 * (group / 16) + (group % 16) / 8)] |= uint8_t(1u << (group % 8));
        return bytes;
    }
    static std::vector<uint8_t> MaskOptions(const std::vector<int>& shown) { return Options(0, 0, shown); }
    static void StoreOptions(const std::vector<uint8_t>& bytes) { Store("ZECF20200 Drummelow", bytes); }
    static std::vector<uint8_t> StoredOptions() {
        return StoredBytes("ZECF20200 Drummelow").value_or(std::vector<uint8_t>{});
    }
    // The stored slots, by key.
    static std::vector<std::string> SlotKeys() {
        platform::prefs::ResetForTesting();
        std::vector<std::string> keys;
        for (const auto& [key, value] : platform::prefs::CopyMultiple(kDomain))
            if (key.rfind("KQDV", 0) == 0) keys.push_back(key);
        return keys;
    }
    static std::string SlotKey(unsigned number) {
        char key[64];
        std::snprintf(key, sizeof key, "KQDV%05u Drummelow", number);
        return key;
    }
    static void Store(const std::string& key, const std::vector<uint8_t>& bytes) {
        platform::prefs::SetValue(key, platform::prefs::DataValue(bytes.data(), bytes.size()), kDomain);
        ASSERT_TRUE(platform::prefs::Synchronize(kDomain));
    }
    static std::optional<std::vector<uint8_t>> StoredBytes(const std::string& key) {
        platform::prefs::ResetForTesting();
        const auto value = platform::prefs::CopyValue(key, kDomain);
        if (!value) return std::nullopt;
        return value->data;
    }
};

} // namespace bundletest

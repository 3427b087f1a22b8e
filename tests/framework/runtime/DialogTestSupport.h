// What the dialog tests share: a plug-in object for dialogs to serve, the test bundle's dialog
// resources, and short ways to reach the simulated host's dialog service.
#pragma once

#include "FrameworkTest.h"

#include "host/dialogs.h"
#include "platform/log.h"
#include "runtime/Tavi.h"
#include "runtime/TaviDialog.h"
#include "simhost/Dialogs.h"

#include <cstring>
#include <string>

namespace dialogtest {

// Resources of the test bundle (tests/framework/support/Dialogs).
constexpr twobyte kMainDialog = 21200; // 1 OK, 2 Cancel, 3 box, 4 edit, 5 launcher box, 6 label,
                                       // 7 edit, 8 popup (One, Two, Three), 9 button "Work",
                                       // 10-12 radio buttons, 13 list
constexpr twobyte kSubDialog = 21201;  // 1 OK, 2 Cancel
// Items of the main dialog.
constexpr twobyte kOK = 1, kCancel = 2, kBox = 3, kEdit = 4, kLabel = 6, kLabelEdit = 7, kPopup = 8;
constexpr twobyte kFirstRadio = 10, kLastRadio = 12, kList = 13;

inline const eUniChar16* U(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}

inline std::u16string Read(const eUniChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// A plug-in whose options are a small record the tests can look at.
class TestPlugIn : public Tavi {
public:
    struct Options {
        int32_t count = 0;
        int32_t width = 0;
    };

    TestPlugIn() : Tavi(nullptr, 21200, 0) {}
    twobyte ConfigDataSize() override { return sizeof options; }
    void* ConfigData() override { return &options; }
    const eUniChar16* PlugInName() override { return U(u"Dialog Test"); }
    void OnSavedSettingDelete(utwobyte serial) override { deletedSerials.push_back(serial); }
    void OnCopyToSavedSetting(utwobyte serial) override { copiedSerials.push_back(serial); }

    twobyte NestedModalCount() const { return m_nestedModalCount; }
    void SetCommandIndex(twobyte index) { m_commandIndex = index; }
    void SetSavedSetting(twobyte index, utwobyte serial) {
        m_savedSettingIndex = index;
        m_savedSettingSerial = serial;
    }

    Options options;
    std::vector<utwobyte> deletedSerials;
    std::vector<utwobyte> copiedSerials;
};

// One action of the scripted user, done at once in a dialog that is shown modelessly.
inline simhost::UserAction Action(simhost::UserAction::Kind kind, int16_t item, int32_t value = 0,
                                  std::u16string text = {}) {
    simhost::UserAction action;
    action.kind = kind;
    action.item = item;
    action.value = value;
    action.text = std::move(text);
    return action;
}

// A dialog that handles nothing itself, shown modelessly while the guard lives, so that a test can
// work on its items between host calls.
class OpenDialog {
public:
    OpenDialog(Tavi& owner, twobyte id = kMainDialog) : dialog_(owner, id) {
        dialog_.Display(nullptr, 0);
        window_ = simhost::Dialogs::Get().FindWindow(id);
    }
    ~OpenDialog() {
        if (window_ && simhost::Dialogs::Get().IsOpen(window_)) dialog_.Dismiss(window_);
    }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    OpaqueCocoaWindow* Window() const { return window_; }
    // Does the action now; false when the host refused it.
    bool Do(const simhost::UserAction& action) const { return simhost::Dialogs::Get().Perform(window_, action); }

private:
    class Plain : public TaviDialog {
    public:
        Plain(Tavi& owner, twobyte id) : TaviDialog(owner, id, U(u"Open Dialog"), nullptr, nullptr) {}
        tbool OnCommandExecute(OpaqueCocoaWindow*, long, bool&) override { return 0; }
    };
    Plain dialog_;
    OpaqueCocoaWindow* window_ = nullptr;
};

class DialogTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        platform::SetLogEcho(false);
    }
    void TearDown() override {
        platform::SetLogEcho(true);
        FrameworkTest::TearDown();
    }

    static simhost::Dialogs& Service() { return simhost::Dialogs::Get(); }
    static simhost::ScriptedUser& User() { return Service().User(); }
    static platform::ui::View* Item(OpaqueCocoaWindow* window, int16_t item) { return Service().Item(window, item); }
    static platform::ui::Window* Window(OpaqueCocoaWindow* window) { return simhost::Dialogs::PlatformWindow(window); }
    // The messages the host sent dialog id, in order.
    static std::vector<unsigned> MessagesOf(int16_t id) {
        std::vector<unsigned> messages;
        for (const auto& message : Service().Messages())
            if (message.dialog == id) messages.push_back(message.message);
        return messages;
    }

    TestPlugIn plugIn;
};

} // namespace dialogtest

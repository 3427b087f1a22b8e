// OmbricModelessDialog: the common base of Kestrune's modeless windows.
//
// The command object (Ombric) lives on the stack of one invocation; a window that outlives it is
// a TaviModeless of its own, on the heap, that owns itself until it closes. This base gives every
// such window the invocation's menu index, the localized window name (the position key and, with
// the title flag, the title) and the plain answers of a plug-in without options: no options
// record, no saved settings, no framework questions, one document at a time.
#pragma once

#include "runtime/TaviModeless.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <array>

class Ombric;

class OmbricModelessDialog : public TaviModeless {
public:
    // Units of a window name read by Launch.
    static constexpr size_t kNameUnits = 1024;

    // owner: the invocation's command object (valid only while the constructor runs);
    // noOwnTransaction: the window's apply opens no host edit (the window makes its own);
    // titleFlag: the window's title is name (else the resource's title).
    OmbricModelessDialog(Ombric& owner, twobyte resourceID, const eUniChar16* name, twobyte noOwnTransaction,
                         twobyte titleFlag);

    // The window name, or an empty text when there is none.
    const eUniChar16* PlugInName() override;
    // The localized command name of the menu index; the region is not described.
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    twobyte MaxMenuIndex() const override;

    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    twobyte DoPlugIn(EREGION*, EREGION*) override { return 0; }
    twobyte GetWholeDocAlertID() const override { return 0; }
    twobyte GetAllDocsAlertID() const override { return 0; }
    twobyte GetAllDocsPartialAlertID() const override { return 0; }
    twobyte SupportsSkipOptions() const override { return 0; }
    twobyte DoAllDocuments() override { return 0; }
    twobyte DoAllParts() const override { return 0; }
    twobyte IncludeScore() const override { return 0; }
    twobyte RequiresScoreView() const override { return 0; }
    twobyte ThisDocRequiresUpdateLayout(twobyte) const override { return 0; }
    // These windows have no options of their own: Close keeps nothing of what they show.
    void StoreOnClose(OpaqueCocoaWindow*) override {}

    // Opens a window of class Window named by the localized string nameID, constructed as
    // Window(owner, name, args...). The window owns itself from then on.
    template <class Window, class... Args> static void Launch(Ombric& owner, int nameID, Args... args) {
        std::array<eUniChar16, kNameUnits> name{};
        TaviUtil::ZEPH_GetUtf16StringFromID(name.data(), name.size(), nameID);
        (new Window(owner, name.data(), args...))->InvokeStandalone();
    }

protected:
    // The invocation's command object; only the constructors of derived windows may use it.
    Ombric& Owner() const { return m_owner; }

private:
    TaviVarStringUtf16 m_name; // copy of the window name
    Ombric& m_owner;           // dangles once the invocation that created the window has ended
};

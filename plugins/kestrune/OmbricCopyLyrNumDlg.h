// OmbricCopyLyrNumDlg: the lyric move window. Moves the lyrics of one lyric line (a verse, chorus
// or section of a number) to another line: the text (appended after the target's own text when it
// has one), the syllable assignments of the entries (renumbered to follow the target's syllables)
// and, optionally, every lyric baseline of the line. The source line is left empty.
#pragma once

#include "OmbricModelessDialog.h"

#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"

#include <vector>

class OmbricCopyLyrNumDlg : public OmbricModelessDialog {
public:
    static constexpr twobyte kResourceID = 21401;
    // Items of the window.
    static constexpr twobyte kApplyItem = 1;
    static constexpr twobyte kCloseItem = 2;
    static constexpr twobyte kFromKindItem = 3;
    static constexpr twobyte kFromNumberItem = 4;
    static constexpr twobyte kToKindItem = 5;
    static constexpr twobyte kToNumberItem = 6;
    static constexpr twobyte kBaselinesItem = 7;

    // The choices, kept for the life of the process: kinds by their assignment tags.
    static fourbyte m_fromLyricType;
    static twobyte m_from;
    static fourbyte m_toLyricType;
    static twobyte m_to;
    static twobyte m_doBaselines;

    OmbricCopyLyrNumDlg(Ombric& owner, const eUniChar16* name);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The two lyric numbers: what their 16-bit statics hold.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // Moves the chosen line; 1 when it was moved, 0 when nothing changed or a write failed (its
    // error pending).
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    // Reads the two kinds, the two numbers and the check box into the statics.
    void CopyDialogToGlobals();

private:
    // The move with the choices valid, in the score view: the text, the assignments, the
    // baselines, then the emptied source line.
    twobyte MoveLine();

    // The kind popups: one entry per kind, the assignment tag as data value.
    TaviPopupListInt<fourbyte> m_fromKind;
    TaviPopupListInt<fourbyte> m_toKind;
    TaviEditNumber m_fromNumber{kFromNumberItem};
    TaviEditNumber m_toNumber{kToNumberItem};
    TaviCheckBox m_baselines{kBaselinesItem};
};

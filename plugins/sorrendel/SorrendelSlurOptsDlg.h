// SorrendelSlurOptsDlg: the tie adjuster's modal sub-dialog for the slur filter (which slur
// ends to look for at a tie's notes, and the note test). It changes the plug-in's record only
// when closed with OK.
#pragma once

#include "runtime/TaviDialog.h"

class Sorrendel;

class SorrendelSlurOptsDlg : public TaviDialog {
public:
    static constexpr twobyte kResourceID = 20302;

    // Titled with the plug-in's name; its position is stored under that name too.
    explicit SorrendelSlurOptsDlg(Sorrendel& plugIn);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The note test, the four slur-test bits, the whole-note and chain boxes into the record.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Letting whole notes pass belongs to the third note test: checking it selects that test.
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;

private:
    Sorrendel* m_plugIn;
};

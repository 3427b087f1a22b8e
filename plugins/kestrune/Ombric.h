// Ombric: the twenty-two score-editing commands of the Kestrune bundle.
//
// One modal plug-in class: every invocation builds an Ombric on the stack and DoPlugIn runs the
// command of its menu index. Seven commands open modeless windows (OmbricModelessDialog) that
// outlive the invocation; the others run inside one undoable edit of the current document.
// Errors never throw: they go into the pending-error slot and DoPlugIn shows the first one.
//
// Each group of commands is written in its own source file; the marked blocks below hold each
// group's members.
#pragma once

#include "OmbricEarlierShapes.h"
#include "runtime/Tavi.h"
#include "runtime/TaviVarString.h"

class Ombric : public Tavi {
public:
    static constexpr twobyte kBaseID = 21400;
    static constexpr twobyte kMenuPrefixID = 21401;
    static constexpr twobyte kCommandNameBase = 21470;
    static constexpr twobyte kDescriptionBase = 21440;
    static constexpr twobyte kLastMenuIndex = 21;

    // The menu indices of the commands.
    enum Command : twobyte {
        kSplitGroups = 0,
        kJoinGroups = 1,
        kCopySystemLayout = 2,
        kSaveSystemLayout = 3,
        kRestoreSystemLayout = 4,
        kMoveLyrics = 5,
        kCopyBaselines = 6,
        kCrumbFill = 7,
        kPageExpressions = 8,
        kCopyPageLayout = 9,
        kMoveExpressions = 10,
        kResizeStaves = 11,
        kFindArticulation = 12,
        kFindExpression = 13,
        kArpeggiatedTies = 14,
        kLaissezVibrer = 15,
        kBookmarks = 16,
        kInsertMeasures = 17,
        kDeleteMeasures = 18,
        kInsertSystems = 19,
        kDeleteSystems = 20,
        kRolledChords = 21,
    };

    // text: a name for the temporary object of a menu-status question (may be null).
    Ombric(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const eUniChar16* text);

    // Bundle, dispatch, thin commands, system layout save and restore,
    // bookmarks and staff-resize launchers.
    // The localized name of the base id, or an empty text.
    const eUniChar16* PlugInName() override;
    // 21: every menu index is a command, none is a saved setting.
    twobyte MaxMenuIndex() const override;
    // No options record and no options dialog.
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    twobyte DoDialog(EREGION*, EREGION*) override { return 1; }
    // Runs the command of the menu index: a window is launched (or brought back), or the command
    // runs inside one undoable edit of the current document (none for saving the system layout
    // and the two find commands). A pending error is shown once; non-zero: the edit was kept.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    // The entry walker's callback: hands the entry to the command that walks; 0 stops.
    twobyte ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte* continueAfter,
                         utwobyte system) override;
    // The no-selection question of the seven-in-five rewrite and of the page-oriented
    // expressions (none for the latter when the Option key was held); 0 for the others.
    twobyte GetWholeDocAlertID() const override;
    // The commands that work in a modeless window: the window opens its own edits later.
    static bool IsWindowCommand(int command);

    // The thin commands: each answers the region layer's result (0 with its error pending).
    twobyte InsertMeasures();
    twobyte DeleteMeasures();
    twobyte InsertSystems();
    twobyte DeleteSystems();
    // System layout snapshot of the current document and part view, kept for the process.
    twobyte SystemCache();
    twobyte SystemRestore();
    // Whether a snapshot is kept for that document and part view (0 = score).
    static tbool HasCachedSystems(twobyte document, twobyte partID);
    // Drops the snapshots of documents the host no longer has open. The host reports no closing:
    // every entry into the bundle calls this before it looks at a document.
    static void ForgetClosedDocuments();
    // Launchers of the staff-resize and bookmarks windows; each answers 0.
    twobyte ResizeStaves();
    twobyte Bookmarks();

    // Page-oriented expressions, seven-in-five rewrite, staff groups, find.
    twobyte SplitGroups();
    twobyte JoinGroups();
    twobyte CrumbFill5();
    // The entry callback of CrumbFill5 (through ProcessEntry): 1 goes on, 0 stops the walk.
    twobyte ProcessEntryForCrumbFill(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed);
    twobyte SetPageExpressions();
    // The measure-stack callback of SetPageExpressions: places the stack's page-oriented expressions.
    twobyte ProcessMeasStack(twobyte measure, utwobyte system) override;
    twobyte FindArticulation();
    twobyte FindExpression();

    // Search positions of the two find commands, kept for the life of the process.
    static struct OmbricGlobalPositionTracker g_lastArtic;
    static struct OmbricGlobalPositionTracker g_lastExpr;
    static twobyte g_lastExpressionIsText; // 1 text expression searched, 0 shape expression

    // Ties and rolled chords, the copy and move window launchers.
    // Entry callbacks of the two tie commands (through ProcessEntry): 1 goes on, 0 stops the walk;
    // changed is set when a frame of entries was altered in memory and must be saved.
    twobyte ProcessEntryForArpeggiatedTies(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed);
    twobyte ProcessEntryForLaissezVibrer(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed);
    // The measure pass of the laissez-vibrer ties: open ties from the last notes before the work
    // region through its empty measures.
    twobyte ProcessMeas(twobyte slot, twobyte staff, twobyte measure, utwobyte system) override;
    // Stretches an arpeggio spread over several staves from the top staff's chord; answers 1.
    twobyte RolledChords();
    // Launchers of the copy and move windows; each answers 0.
    twobyte MoveLyrics();
    twobyte MoveExpressions();
    twobyte CopySystemLayout(const eUniChar16* undoText, twobyte baselines);
    twobyte CopyPageLayout(const eUniChar16* undoText);

private:
    TaviVarStringUtf16 m_name; // localized plug-in name (string of the base id)

    // Per-command scratch, zeroed by the constructor.
    fourbyte m_charWidth = 0;       // seven-in-five rewrite: width of the dot character
    twobyte m_dotSpacing = 0;       // seven-in-five rewrite: dot spacing
    twobyte m_pageView = 0;         // seven-in-five rewrite: the page view is shown
    twobyte m_pageCategory = 0;     // page-oriented expressions: "Page-Oriented" category (0 none)
    twobyte m_alert21415Shown = 0;  // page-oriented expressions: first alert shown this run
    twobyte m_alert21416Shown = 0;  // page-oriented expressions: second alert shown this run
    twobyte m_laissezVibrerSet = 0; // laissez-vibrer ties: the entry pass committed a shape

    // Runs the command of the menu index inside DoPlugIn; undoText names its edit.
    twobyte RunCommand(const eUniChar16* undoText);
    twobyte RunPageExpressions();
    twobyte RunLaissezVibrer();
    // Seven-in-five rewrite: what the placement of one note's dots, accidental and ties needs.
    struct NotePlacement {
        fourbyte width; // the entry's width (EVPU)
        bool fresh;     // the entry was rewritten now
        bool fourUnits; // the entry held four of the measure's five units
    };
    tbool PlaceNote(class TaviNotePtr& note, const NotePlacement& placement, const struct EEntryMetrics& metrics,
                    const struct EMeasureMetrics& measureMetrics);
    // Page-oriented expressions: the walk over the measure stacks, and what the placement of one
    // assignment needs of its stack.
    twobyte WalkStacks();
    struct PageStack {
        const class TaviPage& page;
        utwobyte system;
        const class TaviRegion& systemRegion; // the system, for the assignment's staff
        const TaviRegion& work;               // the work region, whose staves are placed
    };
    tbool PlacePageExpression(class TaviScoreExpr& assignment, const PageStack& stack);
    // Tie commands: the shapes earlier runs left, replaced by the shapes of this run.
    OmbricEarlierShapes m_earlierShapes;
};

// Vorpin: the page text copier.
//
// A modeless plug-in with one window. Its apply action copies the page texts of a range of pages
// of one view (the score or a part of a document) onto a destination page of another view, of
// every part, or of the score of every other open document, optionally several times one after
// another; or it deletes the page texts of a page range. The source and destination are kept in
// the bundle's statics, so that a window opened later starts from them. Each document worked on
// gets one undoable host edit of its own; errors never throw: they go into the pending-error slot
// and are shown once the document's work ends.
#pragma once

#include "VorpinConfig.h"

#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

class TaviDoc;
class TaviPartView;

class Vorpin : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 21500;
    static constexpr fourbyte kDeleteEverywhereQuestionID = 21502;
    static constexpr fourbyte kDeleteUndoID = 21503;
    static constexpr fourbyte kCopyUndoID = 21504;
    static constexpr twobyte kDescriptionID = 21505;
    static constexpr fourbyte kNoDestinationPartID = 21506;

    // Tasks of the apply action.
    static constexpr fourbyte kTaskCopy = 0;
    static constexpr fourbyte kTaskDelete = 1;

    // Source and destination of the copy, shared by every window of the plug-in for the life of
    // the process. A negative document id names no document yet; a destination part id is a
    // part (0 the score), kPartIDAllParts, kPartIDAllPartsAndScore or kNewPartID (none).
    static inline twobyte g_fromDocID = -1;
    static inline twobyte g_fromPartID = 0;
    static inline twobyte g_toDocID = -1;
    static inline twobyte g_toPartID = 0;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Vorpin(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    // The stored record, or the defaults when nothing is stored; see VorpinConfig::CompleteFromStored.
    void ReadConfig() override;
    void WriteConfig() override;
    // After a delete the localized delete text; after a copy the copy text followed by the source
    // (GetSourceString) when room is left.
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    // The copy or delete over the chosen documents, one host edit each; answers 0.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    // Every other open document was chosen and at least two are open.
    twobyte DoAllDocuments() override;

    // The destination part the copy starts from: the score for every other open document; else
    // g_toPartID, "every part" starting at the score and "score and every part" before it.
    twobyte InitialToPartID();
    // The source document's name and, when the source view has one, " - " and the view's name;
    // empty when no source document is chosen.
    TaviVarStringUtf16 GetSourceString() const;

    // The window's apply action for a task: the window into the options, the questions, then the
    // run; the remembered view is current again afterwards and the music redrawn when asked.
    // dismissed is set when the window was closed after applying.
    void OnGo(OpaqueCocoaWindow* window, fourbyte task, bool& dismissed);

    // ---- The window ----
    // Its controls (and with them their commands and what they copy into the options and the
    // statics) come with the window; until then no command is handled and nothing is copied.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;

    VorpinConfig& Config() { return m_config; }
    const VorpinConfig& Config() const { return m_config; }
    fourbyte Task() const { return m_task; }
    void SetTask(fourbyte task) { m_task = task; }
    twobyte RedrawNeeded() const { return m_redrawNeeded; }

private:
    // The flags of the page text transfer for the options and the task.
    utwobyte TransferFlags() const;
    // The source view: g_fromPartID of g_fromDocID.
    static TaviPartView SourceView();
    // One document of the run inside its own edit; answers whether its edit was committed.
    tbool RunDocument(const TaviDoc& document, const eUniChar16* undoText, twobyte startDocument);
    tbool DeleteInDocument(const TaviDoc& document);
    tbool CopyIntoDocument(const TaviDoc& document);
    // The copies of the source pages onto one destination view, repeated as the options ask.
    tbool CopyIntoView(const TaviPartView& view);

    VorpinConfig m_config{};    // the options
    fourbyte m_task = 0;        // task of the last apply: kTaskCopy or kTaskDelete
    twobyte m_redrawNeeded = 0; // the run asks for the work region to be redrawn
    TaviVarStringUtf16 m_name;  // localized plug-in name (string of the base id)
};

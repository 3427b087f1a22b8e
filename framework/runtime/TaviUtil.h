// TaviUtil: the framework's utility functions, all static.
#pragma once

#include "host/types.h"

class TaviVarStringUtf16;

class TaviUtil {
public:
    // Stem directions: 1 up, 2 down; 0 free (no override); as an argument 99 lets the entry or
    // beam decide.
    enum enumSTEM_DIRECTION : twobyte {
        STEMDIR_FREE = 0,
        STEMDIR_UP = 1,
        STEMDIR_DOWN = 2,
        STEMDIR_UNDETERMINED = 99,
    };

    // FX_DeleteEXENTRY, keeping the spelling (displacement and alteration) of the notes of the
    // entries that remain where the host changed it. (entries/TaviEntryPtr.cpp)
    static tbool ZEPH_DeleteEXENTRY(struct EXTGF2005a* frame, twobyte first, twobyte count, ufourbyte version);

    // views, documents, selection (TaviUtil.cpp)
    // The page-view flag of the front window; 0 when the host gives no window information.
    static twobyte ZEPH_GetPageView();
    // The view percentage of the front window; -1 when the host gives no window information.
    static twobyte ZEPH_GetCurrentViewPctg();
    // 0 without an open document or when the page view is not shown; -1 without window
    // information; else the current page.
    static twobyte ZEPH_GetCurrentPage();
    // Fills region with the current document's whole region; answers whether something is selected.
    static tbool ZEPH_GetDocRegion(EREGION& region);
    // The staff-list id of the whole-document region's start.
    static utwobyte ZEPH_GetCurrentIUListForDoc();
    // The staff set shown (1 to 8), 0 when the view shows no staff set.
    static twobyte ZEPH_GetCurrentHolmar();
    static OpaqueCocoaWindow* ZEPH_GetDocumentWindow();
    // The file name of a document (TaviExDocWindow::GetDocumentName) while a document is current;
    // when that gives none, fallback (UTF-8) unless noFallback. At most count - 1 units,
    // terminated; count 0 writes nothing. Answers out. (score/TaviExDocWindow.cpp)
    static eUniChar16* ZEPH_GetDocumentName(twobyte document, eUniChar16* out, uint64_t count, const char* fallback,
                                            twobyte noFallback);
    static tbool ZEPH_AppearanceMgrExists() { return 1; }

    // host pickers, each inside an undoable edit of the current document named by undoStringID,
    // because the host may create definitions while its picker is open. id is in and out; kind 1
    // articulations, 3 shapes, 5 expressions (with their category). Answer the host's result.
    static tbool ZEPH_SelectionDialog(OpaqueCocoaWindow* window, twobyte kind, utwobyte* id, twobyte* category,
                                      fourbyte undoStringID);
    static tbool ZEPH_SelectExpressionDialog(OpaqueCocoaWindow* window, utwobyte* id, twobyte* category,
                                             fourbyte undoStringID);
    static tbool ZEPH_SelectArticulationDialog(OpaqueCocoaWindow* window, utwobyte* id, fourbyte undoStringID);
    static tbool ZEPH_SelectShapeDialog(OpaqueCocoaWindow* window, utwobyte* id, fourbyte undoStringID);

    // digits
    // digit := character - firstCharacter; valid when 0 <= digit < base; then, unless zeroBased,
    // digit + 1.
    static tbool ZEPH_EffectiveDigit(fourbyte& digit, ufourbyte character, ufourbyte base, ufourbyte firstCharacter,
                                     twobyte zeroBased);
    // Reads length characters of text as a number (last character least significant): '+' and
    // unpaired surrogates are skipped, each '-' flips the sign, every other character must be a
    // digit. value := 0 first; an empty text or a non-digit answers 0, as does a value beyond 32
    // bits; a length of 0 answers 1.
    static tbool ZEPH_ConvertChar2Bin(fourbyte& value, const eUniChar16* text, uint64_t length, ufourbyte base,
                                      ufourbyte firstCharacter, twobyte zeroBased);

    // paths and files
    // The path of the bundle that holds this code (everything from "/Contents/MacOS/" on removed);
    // empty when the code is not in a bundle. count 0 does nothing.
    static void ZEPH_GetExecutonFilePath(eUniChar16* out, uint64_t count);
    // The folder that holds the bundle.
    static void ZEPH_GetExecutonFolder(eUniChar16* out, uint64_t count);
    // Asks the system to open url (recorded by the platform; nothing is opened here).
    static tbool ZEPH_LoadURL(OpaqueCocoaWindow* window, const char* url);
    // Reads the text at url (local files only) as UTF-8 into out, at most size - 1 bytes. With a
    // prefix, true only when the text begins with it; the prefix is then removed from out.
    static tbool ZEPH_GetStringFromURL(char* out, uint64_t size, const char* url, const char* prefix);

    // messages and texts
    // A host alert of text (or of the localized string, at most 4095 units); the host's answer.
    static twobyte ZEPH_NativeMessageBox(OpaqueCocoaWindow* window, utwobyte type, const eUniChar16* text);
    static twobyte ZEPH_NativeMessageBox(OpaqueCocoaWindow* window, utwobyte type, fourbyte stringID);
    // A text naming a host version ("Finale 2012", "Finale 2014.5", "Finale (v26.1)"...), at most
    // size - 1 characters.
    static void ZEPH_FinaleDescription(ufourbyte version, char* out, uint64_t size);
    // The localized text of id (UTF-8 / UTF-16) into dst; dst starts empty and stays empty when
    // the text does not fit. Size 0 answers null, else dst.
    static char* ZEPH_GetStringFromID(char* dst, uint64_t size, fourbyte id);
    static eUniChar16* ZEPH_GetUtf16StringFromID(eUniChar16* dst, uint64_t size, fourbyte id);
    // Raises a TaviAppError (where, text) into the pending-error slot when it is empty; shows nothing.
    static void ZEPH_RaiseAppError(const char* where, const char* text);

    // modifier keys: in the current event, and at this moment
    static tbool ZEPH_ShiftState();
    static tbool ZEPH_OptionState();
    static tbool ZEPH_ShiftStateRealtime();
    static tbool ZEPH_OptionStateRealtime();

    // bundle start (TaviEntryPoints.cpp)
    // The localized text of stringID (at most 4095 units), a blank, text (UTF-8) and, when
    // trailingBlank is set, one more blank: with the base id and "6.10" the prefix under which a
    // bundle's items are grouped.
    static TaviVarStringUtf16 ZEPH_MenuItemPrefix(fourbyte stringID, const char* text, twobyte trailingBlank);
    // True when the folder that holds the bundle holds a folder of the family's older
    // installation layout.
    static twobyte ZEPH_LegacySubfoldersExist();

    // chunked record runs (framework/records/TaviChunkedStore.cpp)
    // A list kept by the host as a run of small records under one key, each incidence holding the
    // next chunk of at most 12 bytes (see TaviChunkedStore.cpp for the layout).
    enum enumIO_TYPE : twobyte {
        IO_LOAD = 0,   // read the run that starts at the key
        IO_SAVE = 1,   // write over the run that starts at the key
        IO_NEXT = 2,   // read the run that starts after the key
        IO_CREATE = 3, // write a new run (cmper 0xFFFF: the host picks the number)
    };
    // Moves up to length bytes between data and the run at id, chunk bytes (1 to 12) per record;
    // answers the bytes moved (0 for length 0 or a chunk size outside 1..12). id follows the
    // records read or written. Load and next write into data (null: the bytes are only counted)
    // and zero-fill what the run did not fill.
    static uint64_t ZEPH_MiscOtherDataIO(enumIO_TYPE io, ufourbyte tag, EDataID& id, const void* data,
                                         uint64_t length, uint64_t chunk);
    // Deletes the records of id's key from incidence fromInci on (for 'dt' tags with allCmper2,
    // also the later records of the same cmper1); true when at least one was deleted.
    static tbool ZEPH_DeleteEDataID(ufourbyte tag, const EDataID& id, twobyte fromInci, twobyte allCmper2);

    // preferences (TaviPreferences.cpp)
    // Reads the record stored under tag, number and name into buffer (size bytes, zero-filled
    // beyond what is stored); answers the full stored length, 0 when nothing is stored.
    static fourbyte ZEPH_GetSettings(ufourbyte tag, twobyte number, void* buffer, fourbyte size, const char* name,
                                     twobyte* out);
    // Stores size bytes of data under tag, number and name and synchronizes; answers 1 when stored.
    static twobyte ZEPH_PutSettings(ufourbyte tag, twobyte number, const void* data, fourbyte size, const char* name,
                                    twobyte unused);
    // Removes one record; with bit 0x8000 of number set, every record of the tag.
    static void ZEPH_DeleteSettings(ufourbyte tag, twobyte number, const char* name);
};

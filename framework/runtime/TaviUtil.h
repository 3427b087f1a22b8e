// TaviUtil: the framework's utility functions, all static.
#pragma once

#include "host/types.h"

#include <string>

class TaviVarStringUtf16;
class TaviFont;
struct ETextStyle;
struct CocoaGlue_Rect;
struct ERECT;
namespace platform::ui {
struct Window;
struct View;
} // namespace platform::ui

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

    // Tie directions: 1 over, 2 under; 0 free (no override); as an argument 99 lets the tie decide.
    enum enumTIE_DIRECTION : twobyte {
        TIEDIR_FREE = 0,
        TIEDIR_OVER = 1,
        TIEDIR_UNDER = 2,
        TIEDIR_UNDETERMINED = 99,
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
    // The current document's automatic layout update (general preferences), answered as it was
    // before the call; 0 when the preferences do not load. mode below 0 only asks; 0 or 1 sets it
    // when it differs, and switching it off updates the layout once. (TaviUtilLayout.cpp)
    static twobyte ZEPH_DoAutoUpdateLayout(twobyte mode);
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
    // Parses the font commands at the start of text (a raw text of kind tag) into style (zeroed
    // first); textFont / musicFont (when given) tell whether a "^fontTxt" / "^fontMus" command was
    // among them. Answers the position after them (text itself when it starts with none; null for
    // a null text). (markings/TaviTextPlain.cpp)
    static const eUniChar16* ZEPH_ParseLeadingFontCaretCommands(ETextStyle& style, const eUniChar16* text,
                                                                ufourbyte tag, twobyte* textFont, twobyte* musicFont);
    static tbool ZEPH_AppearanceMgrExists() { return 1; }

    // host pickers, each inside an undoable edit of the current document named by undoStringID,
    // because the host may create definitions while its picker is open. id is in and out; kind 1
    // articulations, 3 shapes, 5 expressions (with their category). Answer the host's result; 0
    // without the picker when the host refuses the edit (the error is shown).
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
    // A modal save panel for fileName of fileType in folder, titled with the localized string of
    // titleID followed by the framework version (no title when titleID is 0). OK: the chosen path
    // into out (at most count - 1 units), answer 1; cancel: 0.
    static tbool ZEPH_SaveAsDialog(const eUniChar16* fileName, const eUniChar16* fileType, fourbyte titleID,
                                   const eUniChar16* folder, eUniChar16* out, uint64_t count);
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
    static uint64_t ZEPH_MiscOtherDataIO(enumIO_TYPE io, ufourbyte tag, EDataID& id, const void* data, uint64_t length,
                                         uint64_t chunk);
    // Deletes the records of id's key from incidence fromInci on (for 'dt' tags with allCmper2,
    // also the later records of the same cmper1); true when at least one was deleted.
    static tbool ZEPH_DeleteEDataID(ufourbyte tag, const EDataID& id, twobyte fromInci, twobyte allCmper2);

    // measurement unit
    // The current document's measurement unit (1 EVPU, 2 inches, 3 centimeters, 4 points, 5 picas,
    // 6 spaces) from its general preferences; 0 without a document or when they cannot be loaded.
    static twobyte ZEPH_GetCurrentMeasUnits();
    // The string id of that unit's name (20091 EVPU down to 20086 spaces); 0 for any other unit.
    static twobyte ZEPH_GetCurrentMeasUnitsStrID();
    // evpu in that unit (inches 288, centimeters 114, points 4, picas 48, spaces 24 EVPU each);
    // in EVPU for any other unit.
    static double ZEPH_ConvertEVPUToCurrentMeasUnits(fourbyte evpu);
    // A number as the host's edit boxes show one: at most four decimals, no trailing zeros, no bare
    // point, "0" for a negative zero.
    static std::string ZEPH_NumberText(double value);

    // dialog items (TaviDialogItems.cpp)
    // Each takes the host's dialog handle and an item number and reads or writes the item through
    // the host's dialog functions or the window glue. They keep no state and report nothing: a
    // missing control, entry or row reads as 0, null or an empty text. Popup entries are numbered
    // from 1 (except the 0-based insert position), list rows from 0. Item rectangles are in points
    // within the content area, y downward.
    static void ZEPH_SetCtrlCaption(OpaqueCocoaWindow* window, long item, const eUniChar16* text);
    static void ZEPH_SetCtrlCaption_UTF8(OpaqueCocoaWindow* window, long item, const char* text);
    // At most size - 1 units, terminated; a size of 0 or less writes nothing. Answers out.
    static eUniChar16* ZEPH_GetCtrlCaption(OpaqueCocoaWindow* window, long item, eUniChar16* out, twobyte size);
    // The caption as UTF-8 in size bytes (cut on a character boundary); a size of 0 or less writes
    // nothing. Answers out.
    static char* ZEPH_GetCtrlCaption_UTF8(OpaqueCocoaWindow* window, long item, char* out, twobyte size);
    // Length in units of the item's text (read into 1024 / 1023 units).
    static fourbyte ZEPH_GetDlgStringLength(OpaqueCocoaWindow* window, long item);
    static twobyte ZEPH_GetDlgItemStrlen(OpaqueCocoaWindow* window, twobyte item);
    // Width in points of the item's own text / of text, drawn in the item's font.
    static int ZEPH_GetCtrlCaptionWidth(OpaqueCocoaWindow* window, long item);
    static int ZEPH_GetDlgItemStringWidth(OpaqueCocoaWindow* window, long item, const eUniChar16* text);
    // The item's font becomes the document font's (its name at its size); a font without a name in
    // the current document changes nothing. (TaviDialogItemsFont.cpp)
    static void ZEPH_SetCtrlFont(OpaqueCocoaWindow* window, long item, const TaviFont& font);
    static void ZEPH_GetWindowTitle(OpaqueCocoaWindow* window, eUniChar16* out, uint64_t size);
    static void ZEPH_SetWindowTitle(OpaqueCocoaWindow* window, const eUniChar16* title);
    static platform::ui::Window* ZEPH_ConvertFXDlgToWindowPtr(OpaqueCocoaWindow* window);
    static void* ZEPH_MacGetDlgItemControlHandle(OpaqueCocoaWindow* window, twobyte item);
    // Shows or hides the item; with stringID 0 or more its text becomes that localized string.
    static void ZEPH_SetDlgItemAttributes(OpaqueCocoaWindow* window, long item, int stringID, twobyte hide);
    // The item (a button) answers the Escape key.
    static void ZEPH_SetDlgItemEscapeKey(OpaqueCocoaWindow* window, long item);
    // A label set to a text and widened to it (text width + 5); an unchanged text changes nothing.
    static void ZEPH_SetLabelStringID(OpaqueCocoaWindow* window, long label, int stringID);
    static void ZEPH_SetLabelString(OpaqueCocoaWindow* window, long label, const eUniChar16* text);
    // A label set from stringID and its edit placed 7 points to its right, showing value.
    static void ZEPH_SwitchLabelEditPair(OpaqueCocoaWindow* window, long label, long edit, int stringID, int value,
                                         twobyte focus);

    // dialog item geometry (TaviDialogItems.cpp)
    static void GetDlgItemRect_MAC(OpaqueCocoaWindow* window, twobyte item, CocoaGlue_Rect& rect);
    // The item's rectangle as left, top, right, bottom (points in the content area, y downward).
    static void ZEPH_GetDlgItemRect(OpaqueCocoaWindow* window, long item, ERECT* rect);
    // The rectangle of the item's control, or of its nearest enclosing view of the class; all zero
    // when there is none. Answers that view, or null.
    static platform::ui::View* ZEPH_GetDlgEnclosingItemRect(OpaqueCocoaWindow* window, long item, const char* className,
                                                            ERECT* rect);
    // Resizes the dialog window, its top edge staying in place.
    static void ZEPH_SetDlgSize(OpaqueCocoaWindow* window, twobyte width, twobyte height);
    // A negative value keeps that dimension / coordinate.
    static void ZEPH_SetDlgItemSize(OpaqueCocoaWindow* window, long item, int height, int width);
    static void ZEPH_SetDlgItemPos(OpaqueCocoaWindow* window, long item, int top, int left, twobyte keepRightEdge);
    static void ZEPH_ShiftDlgItemVerticalBy(OpaqueCocoaWindow* window, long item, int topDelta, int bottomDelta);
    // The same for the item's nearest enclosing view of the class; nothing when there is none.
    static void ZEPH_ShiftDlgEnclosingItemVerticalBy(OpaqueCocoaWindow* window, long item, const char* className,
                                                     int topDelta, int bottomDelta);
    // Widens a button to its caption width + 25, never narrows it; the ShiftLeft form keeps the
    // button's right edge where it was.
    static void ZEPH_SetCmdBtnWidth(OpaqueCocoaWindow* window, long item);
    static void ZEPH_SetCmdBtnWidthShiftLeft(OpaqueCocoaWindow* window, long item);
    // The item's right edge + 7: where the next item starts.
    static int ZEPH_DlgItemNextLeftPos(OpaqueCocoaWindow* window, long item);
    // Moves item so that its right edge is 7 points left of beforeItem's left edge.
    static void ZEPH_DlgItemPlaceBefore(OpaqueCocoaWindow* window, long item, long beforeItem, twobyte keepRightEdge);
    // Lines up edit items in one column to the right of their labels: each label (number above 0)
    // is widened to its caption + 25 (buttonWidths) or + 5, and every edit's left edge moves to the
    // largest label right edge + 7. pairCount pairs (label item, edit item) follow.
    template <typename... Items>
    static void ZEPH_SetDlgItemAlignedPairs(OpaqueCocoaWindow* window, twobyte buttonWidths, twobyte keepRightEdge,
                                            int pairCount, Items... items) {
        static_assert(sizeof...(Items) % 2 == 0, "label and edit items come in pairs");
        const long list[] = {0, static_cast<long>(items)...};
        ZEPH_SetDlgItemAlignedPairList(window, buttonWidths, keepRightEdge, pairCount, list + 1, sizeof...(Items) / 2);
    }
    // The same with the pairs in an array of 2 x available items; at most available pairs are used.
    static void ZEPH_SetDlgItemAlignedPairList(OpaqueCocoaWindow* window, twobyte buttonWidths, twobyte keepRightEdge,
                                               int pairCount, const long* pairs, size_t available);
    static void ZEPH_RedrawDlgItem(OpaqueCocoaWindow*, long) {}

    // check boxes with a mixed state, popups and lists (TaviDialogItems.cpp)
    static void ZEPH_SetDlgItem3State(OpaqueCocoaWindow*, long) {}
    // 0 off, 1 on, 2 mixed.
    static twobyte ZEPH_Get3StateCtrlVal(OpaqueCocoaWindow* window, long item);
    static void ZEPH_Set3StateCtrlVal(OpaqueCocoaWindow* window, long item, twobyte state);
    static void ZEPH_SetDlgMenuItem(OpaqueCocoaWindow* window, long item, twobyte index);
    static twobyte ZEPH_GetDlgMenuItemCount(OpaqueCocoaWindow* window, twobyte item);
    // The entry's title (empty when there is no such entry). Answers out.
    static eUniChar16* ZEPH_GetDlgMenuItemText(OpaqueCocoaWindow* window, twobyte item, twobyte index, eUniChar16* out,
                                               uint64_t size);
    static char* ZEPH_GetDlgMenuItemText_Utf8(OpaqueCocoaWindow* window, twobyte item, twobyte index, char* out,
                                              uint64_t size);
    static void ZEPH_SetDlgMenuItemText(OpaqueCocoaWindow* window, twobyte item, twobyte index, const eUniChar16* text,
                                        twobyte select);
    // Inserts before the 0-based position; "-" inserts a separator.
    static void ZEPH_InsertDlgMenuItem(OpaqueCocoaWindow* window, twobyte item, twobyte position,
                                       const eUniChar16* text);
    static void ZEPH_DeleteDlgMenuItem(OpaqueCocoaWindow* window, twobyte item, twobyte index);
    static void ZEPH_EnableDlgMenuItem(OpaqueCocoaWindow* window, twobyte item, twobyte index, twobyte enable);
    static void ZEPH_ClearDlgMenu(OpaqueCocoaWindow* window, twobyte item);
    // The item's control, used as the list handle of the list operations.
    static void* ZEPH_CreateDlgItemList(OpaqueCocoaWindow* window, long item, twobyte);
    static twobyte ZEPH_DlgItemListCount(void* list, long);
    static twobyte ZEPH_DlgItemListCountSelected(void* list, long);
    // select: selects the row (extend keeps the rows selected already); else deselects it.
    static void ZEPH_SelectDlgListItem(void* list, long, twobyte row, twobyte select, twobyte extend);
    static tbool ZEPH_DlgListItemSelected(void* list, long, twobyte row);
    // -1 when no row is selected.
    static twobyte ZEPH_DlgListFirstSelected(void* list, long, twobyte);
    // The new row (-1 when the control is no host list), selected as ZEPH_SelectDlgListItem does
    // when select is set.
    static twobyte ZEPH_AddDlgListItem(void* list, long, const eUniChar16* text, twobyte select, twobyte extend);
    static void ZEPH_GetDlgListItem(void* list, long, twobyte row, eUniChar16* out, uint64_t size);
    static void ZEPH_SetDlgListItemText(void* list, long, twobyte row, const eUniChar16* text);
    static void ZEPH_DeleteDlgListItem(void* list, long, twobyte row);
    static void ZEPH_ClearDlgList(void* list, long);
    // The host's list control draws and tracks itself.
    static void ZEPH_DrawListBorder(void*) {}
    static twobyte ZEPH_OnListClick(void*, long, long) { return 0; }
    static void ZEPH_OnListPaint(void*) {}

    // dialog item values (TaviDialogItems.cpp)
    // The item's length in EVPU, rounded half away from zero / the same x 64 (EFIX).
    static fourbyte ZEPH_GetDlgItemEVPUVal(OpaqueCocoaWindow* window, twobyte item);
    static fourbyte ZEPH_GetDlgItemEFIXVal(OpaqueCocoaWindow* window, twobyte item);
    // The item's plain number.
    static double ZEPH_GetDlgItemFloatVal(OpaqueCocoaWindow* window, twobyte item);
    // The item's leading decimal number as a percentage of whole, rounded.
    static fourbyte ZEPH_GetDlgItemPct(OpaqueCocoaWindow* window, twobyte item, double whole);
    // Writes part as a percentage of whole ("%1.2f" without trailing zeros); a whole of 0 writes 0.
    static void ZEPH_SetDlgItemPct(OpaqueCocoaWindow* window, twobyte item, double whole, twobyte part);
    // Turns item on and the others of first..last off, only with force or when item is on already.
    static void ZEPH_SetRadioButton(OpaqueCocoaWindow* window, twobyte item, twobyte first, twobyte last,
                                    twobyte force);
    // Position (0 = first) of the first item of first..last that is on, passing over skip unless
    // skip has bit 0x8000; -1 when none is on.
    static twobyte ZEPH_GetRadioButtonVal(OpaqueCocoaWindow* window, twobyte first, twobyte last, twobyte skip);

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

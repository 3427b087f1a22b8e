// Yarlo: the multimeasure rest commands.
//
// Five commands in one submenu: the options dialog, create rests over the selection by the break
// rules of its measures, force one rest over the whole selection, delete the selection's rests
// and refresh them from the options. A rest can carry its count as a text expression of the
// plug-in's own marking category on each staff, in place of the host's number. Built on the
// stack for each invocation (modal).
#pragma once

#include "YarloConfig.h"

#include "markings/TaviMarkingCategory.h"
#include "runtime/Tavi.h"
#include "runtime/TaviVarString.h"
#include "score/TaviRegion.h"

#include <string>

class TaviMultimeasureRest;
class TaviStaff;
class TaviStaffSystem;

class Yarlo : public Tavi {
public:
    static constexpr twobyte kBaseID = 21700;
    // Command names (+ command) and menu descriptions (+ item index).
    static constexpr twobyte kCommandNameBase = 21750;
    static constexpr twobyte kDescriptionBase = 21770;
    static constexpr fourbyte kAutoUpdateAlertID = 21702;
    static constexpr fourbyte kCentreNumbersAlertID = 21703;
    static constexpr fourbyte kWriteBackUndoID = 21707;
    static constexpr fourbyte kCategoryNameID = 21708;
    static constexpr fourbyte kMovedDefinitionDescriptionID = 21709;
    // The document record that names a count-number definition to move into the category.
    static constexpr ufourbyte kMovedDefinitionKey = 1;
    // The category the count-number category is made from and the font preference it takes.
    static constexpr utwobyte kCategoryTemplate = 4;
    static constexpr twobyte kCategoryFontPreference = 12;

    enum Command : twobyte { kOptions = 0, kCreate = 1, kForceCreate = 2, kDelete = 3, kRefresh = 4 };

    // text is accepted for the menu-status question's object and not used.
    Yarlo(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex, const char* text = nullptr);

    // ---- Hooks of the command road ----

    twobyte ConfigDataSize() override { return YarloConfig::kSize; }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    void ReadConfig() override;
    void WriteConfig() override;
    // Without a saved setting: the command's name, a blank and the framework's instance name.
    void EffectiveInstanceName(eUniChar16* out, size_t size, int stringID) const override;
    twobyte MaxMenuIndex() const override { return kRefresh; }
    twobyte DoShowProgress() const override { return 0; }
    // The walk's edit is kept only when a rest was stored or cleared, or the automatic update
    // switched off.
    twobyte DoEndFinaleEdit() const override { return m_changed; }
    twobyte ProcessStartDocument() override;
    // The break walk of the create command, one measure stack at a time.
    twobyte ProcessMeasStack(twobyte measure, utwobyte system) override;
    twobyte DoDialog(EREGION* selection, EREGION* wholeDocument) override;
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;

    // ---- Building rests (YarloRests.cpp) ----

    // Clears the region's rests and count numbers, then stores one rest over its measures.
    tbool CreateForRegion(const TaviRegion& region, twobyte force);
    // Removes the region's count numbers and rests; whether anything was removed.
    tbool ClearFromRegion(const TaviRegion& region, twobyte clearStart);
    // Shapes the rest by the options and stores it (or, too short and not forced, deletes it),
    // placing its count numbers when the plug-in draws them.
    tbool CommitMMRestFromConfig(TaviMultimeasureRest& rest, twobyte force, const TaviRegion& region,
                                 twobyte keepWidth);
    // The rest's appearance from the document's preferences and the options.
    tbool InitMMRestFromConfig(TaviMultimeasureRest& rest) const;
    // Stores every rest of the region again from the options, and numbered lone measures.
    tbool RefreshRegion(const TaviRegion& region);
    // Writes the options' appearance into the document's rest preferences.
    tbool UpdateDocSettings() const;

    // ---- Count numbers (YarloNumbers.cpp) ----

    // Loads the count-number category, creating it when create is set.
    tbool LoadCreateMarkingCategory(twobyte create);
    // Places the rest's count on every staff of its system.
    tbool UseExpression(const TaviMultimeasureRest& rest);
    // Centres the numbers of measure-number regions over the rest.
    tbool AdjCenteredRangesFor(const TaviMultimeasureRest& rest) const;
    // The count as the category writes it: decimal digits, SMuFL digits with a SMuFL font.
    std::u16string CountText(twobyte count) const;

    YarloConfig& Config() { return m_config; }
    const TaviMarkingCategory& Category() const { return m_category; }
    twobyte Changed() const { return m_changed; }
    twobyte IsSMuFL() const { return m_smufl; }
    const TaviRegion& Region() const { return m_region; }

protected:
    // The options dialog over the host window; whether the user confirmed it.
    virtual twobyte RunDialog();

private:
    // The command to run: a saved setting's item creates or force-creates; the others run their own.
    twobyte ChosenCommand() const;
    // The automatic-update and centring questions; false ends the command.
    tbool AskAutoUpdate();
    tbool AskCentreNumbers();
    twobyte Dispatch(twobyte command);
    twobyte CheckUpdateDocSettingsWithStartEdit() const;
    tbool DoCreateForRegion(TaviRegion& region, twobyte create);
    twobyte DoForceCreate();
    twobyte DoDelete();
    twobyte DoRefresh();
    // Runs work inside one host edit of the current document named for the work region.
    twobyte InOwnEdit(tbool (Yarlo::*work)());
    tbool ForceCreateWork();
    tbool DeleteWork();
    tbool RefreshWork();
    // Moves the definition the document record names into the category and retires the record.
    void TakeOverNamedDefinition();
    // Whether own numbers are drawn for a rest starting at measure (not a lone measure).
    tbool NeedsOwnNumbers(twobyte measure) const;
    // The rest's symbols, their spacing and the width they add.
    void ApplySymbols(TaviMultimeasureRest& rest, twobyte count, tbool clefAfter) const;
    tbool CommitLoneMeasure(TaviMultimeasureRest& rest) const;
    // The rest's appearance from the options: preferences, width, clef change, centred region
    // numbers and symbols.
    void ShapeFromConfig(TaviMultimeasureRest& rest, twobyte count, bool lone) const;
    // Stores a rest the plug-in numbers itself (a lone measure as its measure's width) and places
    // its count unless no numbers are wanted.
    tbool CommitOwnNumbered(TaviMultimeasureRest& rest, twobyte count, bool lone);
    // Whether measure holds a count number "1" of the category (a numbered lone measure).
    tbool IsNumberedLoneMeasure(twobyte measure);
    // The vertical offset of the count on staff (between staves: down to the midpoint to next).
    fourbyte VerticalOnStaff(const TaviMultimeasureRest& rest, const TaviStaff& staff) const;
    fourbyte VerticalBetween(const TaviMultimeasureRest& rest, twobyte staffNumber, const TaviStaff& staff,
                             twobyte next, TaviStaffSystem& system) const;

    TaviVarStringUtf16 m_name;              // localized plug-in name
    TaviRegion m_region;                    // the create command's run: start = first measure not yet placed
    TaviMarkingCategory m_category{0xFFFF}; // the count-number category, loaded on demand
    twobyte m_smufl = 0;                    // the category's text font is a SMuFL font
    twobyte m_autoUpdateOff = 0;            // switch the document's automatic update off at its start
    twobyte m_changed = 0;                  // a rest was stored or cleared, or the automatic update switched off
    YarloConfig m_config{};
};

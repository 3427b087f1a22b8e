// TaviBeam: the primary beam alteration of the group's first entry, loaded, created, saved,
// deleted and committed through the working record.
#include "entries/TaviBeam.h"

#include "entries/TaviBeamAlt.h"
#include "runtime/TaviException.h"

namespace {

constexpr fourbyte kAltSize = fourbyte(sizeof(EDTBeamAltRecord));

} // namespace

// A nonzero loadedTag means that a stored record stands behind the working values, and saving and
// deleting go by it. If none is set yet, the tag comes from the stem direction. When nothing is
// found it returns to zero and the beam holds defaults.
tbool TaviBeam::LoadAltRecord() {
    if (!loadedTag) loadedTag = GetExTag(GetStemDirection(1), 0);
    EDTBeamAltRecord record{};
    if (!first.LoadEntryDetail(loadedTag, 0, &record, kAltSize, kHostInterfaceVersion)) {
        loadedTag = 0;
        RevertToDefault(*this, 0);
        return 0;
    }
    AltRecord() = record;
    // A record made under another beam style does not fit this one.
    if (record.beamStyle != CurrentBeamStyle()) RevertToDefault(*this, record.secondaryDura);
    return 1;
}

// A set loadedTag counts as success, so an existing record is not made twice. The tag is noted
// after the host has accepted the record, which leaves loadedTag at zero when creation fails.
tbool TaviBeam::CreateAltRecord() {
    if (loadedTag) return 1;
    const ufourbyte recordTag = GetExTag(99, 0);
    if (!first.CreateEntryDetail(recordTag, &AltRecord(), kAltSize, 0, kHostInterfaceVersion)) {
        loadedTag = 0;
        return TaviCreateEDataFailed("TaviBeam::CreateAltRecord", recordTag).Raise();
    }
    loadedTag = recordTag;
    return 1;
}

tbool TaviBeam::SaveAltRecord() {
    if (!loadedTag) return 1;
    if (!first.SaveEntryDetail(loadedTag, 0, &AltRecord(), kAltSize, kHostInterfaceVersion))
        return TaviSaveEDataFailed("TaviBeam::SaveAltRecord", loadedTag).Raise();
    return 1;
}

tbool TaviBeam::DeleteAltRecord() {
    if (!loadedTag) return 1;
    if (!first.DeleteEntryDetail(loadedTag, 0, kHostInterfaceVersion))
        return TaviDeleteEDataFailed("TaviBeam::DeleteAltRecord", loadedTag).Raise();
    // Every further incidence of the tag goes too (the host renumbers them down to 0).
    for (int count = 0; count < kMaxWalk && first.DeleteEntryDetail(loadedTag, 0, kHostInterfaceVersion); ++count) {
    }
    RevertToDefault(*this, 0);
    loadedTag = 0;
    return 1;
}

tbool TaviBeam::CommitAltRecord(TaviEntryPtr& entry) {
    const TaviBeamAlt alteration(*this);
    if (alteration.CanDeleteEmpty() && IsAltRecordEmpty(*this)) {
        if (!DeleteAltRecord()) return 0;
        // The entry's flag is shared with other stem details, so it is cleared just when none of
        // them remain.
        if (!entry.HasStemDetails()) alteration.ClearFlag(entry);
        return 1;
    }
    // The style is stamped before storing because LoadAltRecord throws away values whose style
    // differs from the current one.
    beamStyle = CurrentBeamStyle();
    if (!(loadedTag ? SaveAltRecord() : CreateAltRecord())) return 0;
    alteration.SetFlag(entry);
    return 1;
}

tbool TaviBeam::CommitZeroManualOffsets(TaviEntryPtr& entry) {
    if (!loadedTag) return 1;
    TaviBeamAlt alteration(*this);
    alteration.leftHAdjust = 0;
    alteration.leftVAdjust = 0;
    alteration.rightHAdjust = 0;
    alteration.rightVAdjust = 0;
    // With its offsets zeroed the alteration may count as empty, and Commit could then delete the
    // record instead of storing the zeros.
    alteration.SetKeepIfEmpty(1);
    if (!alteration.Commit(entry)) return 0;
    // The commit worked on a copy, so the stored values are brought back into this beam.
    AltRecord() = static_cast<const EDTBeamAltRecord&>(alteration);
    return 1;
}

#include "records/TaviMiscDocPrefs.h"

#include "host/dialogs.h"

// The host's dialogs read the unit where the general options hold it.
static_assert(offsetof(EDTGeneralPrefs2008, measurementUnit) == hostdlg::kGeneralPrefsMeasurementUnitOffset);

TaviPartPrefs::TaviPartPrefs() : TaviOtherTemplate(kPartPrefsNumber, 0) {
    Init(0); // the template's constructor ran the record's Init only
}

void TaviPartPrefs::Init(twobyte newInci) {
    TaviOtherTemplate::Init(newInci);
    concertPitch = 1;
}

tbool TaviPartPrefs::Load() {
    if (!TaviOtherTemplate::Load()) Init(inci);
    return 1;
}

tbool TaviMiscDocPrefs::Load() {
    if (!TaviPrefTemplate::Load()) return 0;
    TaviPartPrefs part;
    part.Load();
    specialPartExtractionList = part.specialPartExtractionList;
    return 1;
}

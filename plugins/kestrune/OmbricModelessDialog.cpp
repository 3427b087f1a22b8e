// The common base of Kestrune's modeless windows.
#include "OmbricModelessDialog.h"

#include "Ombric.h"
#include "runtime/TaviUtil.h"

OmbricModelessDialog::OmbricModelessDialog(Ombric& owner, twobyte resourceID, const eUniChar16* name,
                                           twobyte noOwnTransaction, twobyte titleFlag)
    : TaviModeless(owner.Window(), resourceID, owner.MenuIndex(), name,
                   reinterpret_cast<const eUniChar16*>(TaviModeless::kVersionText), titleFlag, noOwnTransaction),
      m_owner(owner) {
    // Launch passes a local buffer, so the text is copied to stay readable after Launch returns.
    if (name) m_name.Cpy(name);
}

const eUniChar16* OmbricModelessDialog::PlugInName() {
    return m_name.GetText();
}

void OmbricModelessDialog::GetUndoString(eUniChar16* out, size_t size, const EREGION&, int) const {
    // Without a buffer or room in it nothing is written.
    if (!out || size == 0) return;
    // The command names need string IDs in menu order: menu index 3 reads kCommandNameBase + 3.
    TaviUtil::ZEPH_GetUtf16StringFromID(out, size, Ombric::kCommandNameBase + MenuIndex());
}

twobyte OmbricModelessDialog::MaxMenuIndex() const {
    return Ombric::kLastMenuIndex;
}

// The smart-shape editor's own window control: the popup of the listed shapes with the texts of
// its items (its length edits are the framework's).
#pragma once

#include "markings/TaviSmartShape.h"
#include "runtime/TaviEditEVPUUnits.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviPopupList.h"

#include <vector>

// The listed shapes, numbered from 1, each entry holding a copy of its shape.
class TaviShapePopupList : public TaviPopupListTemplate<TaviSmartShape> {
public:
    // Units of an entry's text.
    static constexpr size_t kTextUnits = 1024;

    explicit TaviShapePopupList(twobyte itemID);

    // Refills the entries from shapes and selects position, held to 1 .. the entry count.
    void Populate(const std::vector<TaviSmartShape>& shapes, int position);
    // Removes every entry and its shape.
    void Clear();
    // Replaces the shape of an entry (its text stays).
    void SetDataValue(int position, const TaviSmartShape& shape);
    void GetItemString(const TaviSmartShape& shape, eUniChar16* out, unsigned long size) const override;

    // The entry text of a shape: its kind of attachment, the name of its type, which piece it is
    // and the name of its left staff; cut to capacity units (terminator included).
    static void GetItemStringForShapeID(const TaviSmartShape& shape, eUniChar16* out, unsigned long capacity);
    // String id of the name of a shape type; 0 for types without a name.
    static fourbyte NameTextStrID(twobyte type);
};

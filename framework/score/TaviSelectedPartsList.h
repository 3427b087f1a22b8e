// TaviSelectedPartsList: a set of views of the current document (part ids, the score is 0), kept in
// ascending order, with the four standard choices a user makes of them and a text that describes
// the set. It is a value: callers copy it, fill it from a choice or a dialog, and read it back.
#pragma once

#include "host/types.h"
#include "runtime/TaviVarLenStruct.h"
#include "runtime/TaviVarString.h"

#include <set>

class TaviPartListBox;

// The standard choices of views.
enum TaviScorePartSelectionType : twobyte {
    kTaviCurrentPart = 1,     // the host's current view alone
    kTaviSelectedParts = 2,   // parts chosen one by one
    kTaviAllParts = 3,        // every linked part, not the score
    kTaviScoreAndAllParts = 4 // the score and every linked part
};

class TaviSelectedPartsList {
public:
    // String ids of the descriptions of the all-parts choices.
    static constexpr fourbyte kAllPartsStringID = 20076;
    static constexpr fourbyte kScoreAndAllPartsStringID = 20077;

    // The ids in ascending order (the array is replaced).
    void GetParts(TaviVarArray<twobyte>& out) const;
    // Selects the rows of the set's parts (the score's row only with includeScore), keeping the
    // other rows as they are, and scrolls to the selection.
    void SelectPartsInListBox(TaviPartListBox& box, twobyte includeScore) const;
    // Fills set for a choice of the current document: the current part; every part; the score and
    // every part. Any other choice (kTaviSelectedParts included) leaves the set as it is.
    static void InitializeForType(TaviSelectedPartsList& set, TaviScorePartSelectionType type);
    // The choice the set stands for, by its size against the host's number of parts.
    TaviScorePartSelectionType SelectionType() const;
    // Empty for an empty set; the texts of the all-parts choices; else the parts' names in
    // ascending id order, joined by ", ".
    TaviVarStringUtf16 Description() const;

    void Add(twobyte part) { m_parts.insert(part); }
    void Remove(twobyte part) { m_parts.erase(part); }
    void Clear() { m_parts.clear(); }
    bool Contains(twobyte part) const { return m_parts.count(part) != 0; }
    size_t Count() const { return m_parts.size(); }
    const std::set<twobyte>& Parts() const { return m_parts; }
    bool operator==(const TaviSelectedPartsList&) const = default;

private:
    // Adds every linked part of the current document, in the host's order.
    void AddEveryPart();

    std::set<twobyte> m_parts; // part ids, ascending; 0 is the score
};

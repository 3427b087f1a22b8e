// What the simulated host keeps about its documents beyond their records: the font table of each
// document, the list positions of its linked parts (held in their part definition records,
// 'otpD'), the redraws asked of it and the answers of its font dialog.
//
// A new document's font table holds kDefaultFontNames as fonts 1, 2, 3 ...; the table is part of
// the document's content, so an edit that is cancelled takes back fonts added inside it. A part
// added to a document gets a part definition whose list position is its id (the end of the list).
#pragma once

#include "host/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

inline constexpr std::array<const char16_t*, 4> kDefaultFontNames = {u"Times", u"Helvetica", u"Courier", u"Notation"};

// What the font dialog answers when it is opened.
struct FontDialogAnswer {
    bool ok = true;       // false: the user cancels and nothing changes
    std::u16string name;  // the font chosen (added to the document's table when new); empty keeps the font
    int16_t size = 0;     // points; 0 keeps the size
    uint16_t effects = 0; // the effects chosen
};

// One opening of the font dialog as recorded: the title and the values it started from.
struct FontDialogCall {
    std::u16string title;
    uint16_t font = 0;
    int16_t size = 0;
    uint16_t effects = 0;
};

// One redraw request: the document current at the time and the region (nullopt: all of it).
struct RedrawRecord {
    int16_t document = 0;
    std::optional<EREGION> region;
};

class DocumentServices {
public:
    static DocumentServices& Get();
    // Forgets redraws, font dialog answers and calls; the host's Reset calls it.
    void Reset();

    // Fonts of a document: the number of a name (added at the end of the table when new); 0 when
    // the document is not open or the name is empty.
    uint16_t AddFont(int16_t document, const std::u16string& name);
    // The name of a font number; empty when the table has no such number.
    std::u16string FontName(int16_t document, uint16_t font) const;

    // The list position of a part (in its part definition record); false when there is no such part.
    bool SetPartListPosition(int16_t document, int16_t part, int16_t position);
    std::optional<int16_t> PartListPosition(int16_t document, int16_t part) const;

    // Redraws asked of the host, oldest first, and how many came while document was current.
    const std::vector<RedrawRecord>& Redraws() const;
    size_t RedrawCount(int16_t document) const;

    // The font dialog: scripted answers given in order (with none left the user cancels), and
    // every opening.
    void PushFontDialogAnswer(const FontDialogAnswer& answer);
    // Forgets the answers no opening has used; answers how many there were.
    size_t DropFontDialogAnswers();
    const std::vector<FontDialogCall>& FontDialogCalls() const;

    // The service's state; for the host's own sources.
    struct State;
    State& Internal();

private:
    DocumentServices();
    ~DocumentServices();
    std::unique_ptr<State> state_;
};

} // namespace simhost

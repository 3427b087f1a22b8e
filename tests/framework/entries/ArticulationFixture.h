// Shared set-up of the articulation tests: a score with named staves and entries, stored
// articulation definitions and shapes, marks committed on entries, and the pending error's texts.
#pragma once

#include "EntryFixture.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/articulations.h"
#include "host/shapes.h"
#include "host/tags.h"
#include "simhost/Documents.h"

#include <cstring>
#include <string>
#include <vector>

namespace articulations {

inline EDataID Key(utwobyte number, utwobyte inci = 0) {
    return EDataID{{number, inci, 0, 0}};
}

template <class T> std::vector<uint8_t> BytesOf(const T& value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// A definition drawing character in font (number, 24 points), placed automatically above.
inline EDTArticulationDefinition25_6 CharDefinition(uint32_t character, int16_t font = 0) {
    EDTArticulationDefinition25_6 definition{};
    definition.mainChar = definition.flipChar = character;
    definition.mainFont = definition.flipFont = font;
    definition.mainSize = definition.flipSize = 24;
    definition.options = 0x0102;
    return definition;
}

// A shape with empty drawing lists, told apart by one header byte.
inline std::vector<uint8_t> ShapeBytes(uint8_t look) {
    EDTShape2014b header{};
    header.header2[0] = look;
    header.instructionOffset = header.pathDataOffset = int32_t(sizeof header);
    return BytesOf(header);
}

class ArticulationTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        savedVersion = Tavi::FinaleVersion;
        Tavi::FinaleVersion = kHostInterfaceVersion;
    }
    void TearDown() override {
        Tavi::FinaleVersion = savedVersion;
        EntryTest::TearDown();
    }

    // Staves "Flute" and "Oboe", two 4/4 measures; staff 1 measure 1 holds two quarter notes and a
    // half rest, staff 1 measure 2 a half note at 0 and one at 2048.
    int16_t OpenNamed() {
        const auto loaded = simhost::LoadScore(
            {{"title", "Articulations"},
             {"staves", nlohmann::json::array({{{"id", 1}, {"name", "Flute"}}, {{"id", 2}, {"name", "Oboe"}}})},
             {"measures", nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}})}});
        EXPECT_TRUE(loaded) << loaded.error;
        Put(loaded.document, 1, 1, 0, {Note(1024, {0}, kEntryStemUp), Note(1024, {2}), Rest(2048)});
        Put(loaded.document, 1, 2, 0, {Note(2048, {0}), Note(2048, {1})});
        return loaded.document;
    }
    static void PutDefinition(int16_t doc, utwobyte number, const EDTArticulationDefinition25_6& definition) {
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::ArticulationDefinition, Key(number), BytesOf(definition)));
    }
    static void PutShape(int16_t doc, utwobyte number, uint8_t look) {
        ASSERT_TRUE(simhost::Host::Get().PutRecord(doc, tag::Shape, Key(number), ShapeBytes(look)));
    }
    // Adds a mark of definition to the entry and saves the entry's frame (its flag).
    static void AddMark(TaviEntryPtr& entry, twobyte definition) {
        TaviArticulation mark(entry, -1);
        mark.SetDefinitionNumber(definition);
        ASSERT_TRUE(mark.Commit(entry));
        ASSERT_TRUE(entry.GetTGFPtr().SaveTGF());
    }
    static size_t Definitions(int16_t doc) {
        return simhost::Host::Get().RecordCount(doc, tag::ArticulationDefinition);
    }
    static std::string PendingMessage() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }

    ufourbyte savedVersion = 0;
};

} // namespace articulations

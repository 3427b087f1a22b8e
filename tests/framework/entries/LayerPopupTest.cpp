// The popup of the layers: its entries, their values and the entry selected.
#include "../runtime/DialogTestSupport.h"

#include "entries/TaviPopupLayerList.h"
#include "host/functions.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogtest;

constexpr twobyte kPopup = 8; // the test dialog's popup

using LayerPopup = DialogTest;

TEST_F(LayerPopup, ListsEveryLayerAndSelectsTheOneAsked) {
    OpenDialog open(plugIn);
    TaviPopupLayerList popup(kPopup);
    popup.InitializeDisplay(open.Window(), 0, 1);
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);

    // The first argument is the item value to select, here -1 for the all-layers entry, and the
    // second asks for that entry to be listed, which makes one item more than there are layers.
    popup.PopulateLayerList(-1, 1);
    ASSERT_EQ(popup.NumItemsInControl(), layers + 1);
    EXPECT_EQ(popup.Value(), 1) << "the all-layers entry";
    EXPECT_EQ(popup.DataValue(1), -1);
    eUniChar16 text[64];
    popup.GetItemFromControl(1, text, std::size(text));
    EXPECT_EQ(Read(text), u"All Layers");
    popup.GetItemFromControl(3, text, std::size(text));
    EXPECT_EQ(Read(text), u"Layer 2");
    // Items count from 1 and "All Layers" takes the first place, so item 3 is the second layer,
    // whose zero-based value is 1.
    EXPECT_EQ(popup.DataValue(3), 1);

    popup.PopulateLayerList(0, 0);
    ASSERT_EQ(popup.NumItemsInControl(), layers) << "emptied before it is filled again";
    EXPECT_EQ(popup.Value(), 1) << "the first layer";
    // Without the all-layers entry, item 1 is layer value 0.
    EXPECT_EQ(popup.DataValue(1), 0);
}

} // namespace

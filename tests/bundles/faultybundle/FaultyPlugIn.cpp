// A deliberately faulty bundle: its command opens an undoable host edit and never ends it. The
// end-to-end tests load it to show that the host's misuse report catches such a plug-in.
#include "host/functions.h"
#include "runtime/TaviEntryPoints.h"

namespace {

constexpr twobyte kBaseID = 29700;
constexpr twobyte kDescriptionID = 29701;

class FaultyPlugIn : public Tavi {
public:
    using Tavi::Tavi;

    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return kName; }

    twobyte DoPlugIn(EREGION*, EREGION*) override {
        FX_StartFinaleEdit_UTF16(kName, kHostInterfaceVersion);
        return 1;
    }

private:
    static constexpr eUniChar16 kName[] = {'F', 'a', 'u', 'l', 't', 'y', 0};
};

} // namespace

const TaviBundleDescriptor& TaviThisBundle() {
    static const TaviBundleDescriptor bundle{kBaseID, kDescriptionID, kBaseID, TaviInvokeModal<FaultyPlugIn>};
    return bundle;
}

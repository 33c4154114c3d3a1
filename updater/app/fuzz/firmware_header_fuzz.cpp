// A firmware file as found beside the updater: its kind is recognised from
// the header and its product and component versions are read, from a binary
// header or from "Product Version:" lines of a text file.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_fw_component.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/tests/updater_test_support.h"
#include "test_support/fuzz_check.h"

#include <fstream>

using namespace hvx::updater;
using namespace hvx::updater::testing;

namespace {

struct rig {
    ScratchFolder folder;
    ResourceModule module = TestModule();
    CKvConfigInfo config;
    std::unique_ptr<CKvResource> resource;
    std::unique_ptr<CKvUpdater> updater;

    rig() {
        SetDriveTable(module, {",Data,0,0x0A,0", "one.sb,Img 1,1,0x50,0"});
        resource = std::make_unique<CKvResource>(&config, 0x0409, module);
        config.Load(resource.get());
        updater = std::make_unique<CKvUpdater>(&config);
        updater->AttachResource(resource.get());
    }
};

bool version_text(const std::string& text) {
    // "%03d.%03d.%03d" of 16-bit fields.
    return text.size() >= 11 && text.size() <= 17 && std::count(text.begin(), text.end(), '.') == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static rig r;
    std::ofstream(r.folder.path() / "one.sb", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    r.config.SetFirmwareHeaderFlags(0);

    CKvFwComponent component(r.updater.get(), 1, 0x0409);
    if (component.GetLastError() != 0)
        return 0;
    HVX_FUZZ_CHECK(!component.FromResource());
    HVX_FUZZ_CHECK(component.Size() == size);
    const int kind = component.Kind();
    HVX_FUZZ_CHECK(kind == CKvFwComponent::kKindText || kind == CKvFwComponent::kKindShortHeader ||
                   kind == CKvFwComponent::kKindFullHeader);
    HVX_FUZZ_CHECK(kind == CKvFwComponent::RecogniseKind(data, size));
    CKvVersionInfo product, part;
    HVX_FUZZ_CHECK(component.ProductVersion(product) == 0 && component.ComponentVersion(part) == 0);
    HVX_FUZZ_CHECK(version_text(product.ToString()) && version_text(part.ToString()));

    // The content reads back as it is, and as 0xFF past its end.
    std::uint8_t span[16];
    const std::size_t from = size > 8 ? size - 8 : 0;
    component.ReadSpan(from, span, sizeof span);
    for (std::size_t i = 0; i < sizeof span; ++i)
        HVX_FUZZ_CHECK(span[i] == (from + i < size ? data[from + i] : 0xFF));
    return 0;
}

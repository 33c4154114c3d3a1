#pragma once
// A resource object over the product's resources (a copy tests may change),
// made for one user language at a time.

#include "updater/app/kv_config_info.h"
#include "updater/app/kv_error.h"
#include "updater/app/kv_resource.h"
#include "updater/app/tests/updater_test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace hvx::updater::testing {

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override { Make(0x0409); }
    void Make(std::uint16_t language) {
        resource_ = std::make_unique<CKvResource>(&config_, language, module_,
                                                  [](int e) { return "os text " + std::to_string(e); });
        config_.Load(resource_.get());
        resource_->SetErrorHolder(&holder_);
    }
    std::string String(int id, bool selected = false) {
        std::string text;
        EXPECT_EQ(resource_->LoadString(id, text, selected), 0) << id;
        return text;
    }
    ResourceModule module_ = TestModule();
    CKvConfigInfo config_;
    CKvError holder_;
    std::unique_ptr<CKvResource> resource_;
};

}  // namespace hvx::updater::testing

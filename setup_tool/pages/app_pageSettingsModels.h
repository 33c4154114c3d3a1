#pragma once
// The ten models' settings pages. Models sharing a layout build identical
// pages: HVX21 A, RWN22 B, HVX23 C, R41 D, RVT71 E, KD6710 and R45 F,
// KD6530, R42 and R42QS G.

#include "setup_tool/pages/app_pageSettingsLayout.h"

namespace hvx::setup {

class app_pageSettingsHVX21 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsHVX21(const model_page_context& context);
};

class app_pageSettingsRWN22 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsRWN22(const model_page_context& context);
};

class app_pageSettingsHVX23 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsHVX23(const model_page_context& context);
};

class app_pageSettingsR41 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsR41(const model_page_context& context);
};

class app_pageSettingsRVT71 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsRVT71(const model_page_context& context);
};

class app_pageSettingsKD6710 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsKD6710(const model_page_context& context);
};

class app_pageSettingsR45 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsR45(const model_page_context& context);
};

class app_pageSettingsKD6530 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsKD6530(const model_page_context& context);
};

class app_pageSettingsR42 : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsR42(const model_page_context& context);
};

class app_pageSettingsR42QS : public app_pageSettingsLayout {
public:
    explicit app_pageSettingsR42QS(const model_page_context& context);
};

}  // namespace hvx::setup

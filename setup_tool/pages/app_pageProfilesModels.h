#pragma once
// The seven models' profiles pages: set P on KD6530 and KD6710, set Q on
// R42, R45 and R42QS, four profiles on RVT71, two on R41.

#include "setup_tool/pages/app_pageProfiles.h"

namespace hvx::setup {

class app_pageProfilesKD6530 : public app_pageProfiles {
public:
    explicit app_pageProfilesKD6530(const model_page_context& context);
};

class app_pageProfilesKD6710 : public app_pageProfiles {
public:
    explicit app_pageProfilesKD6710(const model_page_context& context);
};

class app_pageProfilesR42 : public app_pageProfiles {
public:
    explicit app_pageProfilesR42(const model_page_context& context);
};

class app_pageProfilesR45 : public app_pageProfiles {
public:
    explicit app_pageProfilesR45(const model_page_context& context);
};

class app_pageProfilesR42QS : public app_pageProfiles {
public:
    explicit app_pageProfilesR42QS(const model_page_context& context);
};

class app_pageProfilesRVT71 : public app_pageProfiles {
public:
    explicit app_pageProfilesRVT71(const model_page_context& context);
};

class app_pageProfilesR41 : public app_pageProfiles {
public:
    explicit app_pageProfilesR41(const model_page_context& context);
};

}  // namespace hvx::setup

#include "setup_tool/app/wxMorraPlayback.h"

wxIMPLEMENT_APP(hvx::setup::wxMorraPlayback);

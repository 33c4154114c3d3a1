#pragma once
// Every device command class in one include.

#include "updater/device/kv_ddi_api.h"
#include "updater/device/kv_ddi_api_chip.h"
#include "updater/device/kv_ddi_api_media.h"
#include "updater/device/kv_ddi_api_standard.h"

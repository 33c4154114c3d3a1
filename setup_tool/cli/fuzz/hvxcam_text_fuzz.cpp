// Everything hvxcam reads from its user, on the same text: a drive letter,
// a settings block in hex, a calendar time, a schedule of either kind and
// the command line (one argument per line). What is accepted prints back to
// text that reads as the same value.

#include "setup_tool/cli/cli_arguments.h"
#include "setup_tool/cli/cli_values.h"
#include "setup_tool/cli/schedule_text.h"
#include "test_support/fuzz_check.h"

using namespace hvx::setup;
using namespace hvx::setup::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = hvx::fuzz::as_text(data, size);

    if (auto letter = parse_drive_letter(text))
        HVX_FUZZ_CHECK(*letter.value >= 'D' && *letter.value <= 'Z');

    if (auto block = parse_settings_hex(text)) {
        auto again = parse_settings_hex(to_hex(block.value->data(), block.value->size()));
        HVX_FUZZ_CHECK(again && *again.value == *block.value);
    }

    if (auto time = parse_calendar_time(text)) {
        auto again = parse_calendar_time(format_calendar_time(*time.value));
        HVX_FUZZ_CHECK(again && *again.value == *time.value);
    }

    for (int kind : {2, 3}) {
        auto schedule = parse_schedule_text(text, kind);
        if (!schedule.model)
            continue;
        HVX_FUZZ_CHECK(schedule.model->kind == kind);
        const std::string printed = format_schedule_text(*schedule.model);
        auto again = parse_schedule_text(printed, kind);
        HVX_FUZZ_CHECK(again.model != nullptr);
        HVX_FUZZ_CHECK(again.model->slots == schedule.model->slots);
        HVX_FUZZ_CHECK(format_schedule_text(*again.model) == printed);
        format_schedule_json(*schedule.model);
    }

    parse_arguments(hvx::fuzz::split(text, '\n'));
    json_string(text);
    return 0;
}

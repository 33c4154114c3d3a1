// Schedule chunks as a recorder returns them: the input is cut into 48-byte
// chunks (a shorter last piece too) applied one after another to one model.
// A chunk that was accepted, built again from the model and read back,
// changes nothing.

#include "setup_tool/scheduler/scheduler_chunk.h"
#include "test_support/fuzz_check.h"

#include <array>

using namespace hvx::setup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<scheduler_model> model;
    hvx::fuzz::input_reader in(data, size);
    while (!in.empty()) {
        auto chunk = in.bytes(SCHEDULE_CHUNK_SIZE);
        if (read_chunk(model, chunk) != chunk_status::ok)
            continue;
        HVX_FUZZ_CHECK(model != nullptr);
        HVX_FUZZ_CHECK(model->slots.size() == model->slots_per_week());

        std::array<std::uint8_t, SCHEDULE_CHUNK_SIZE> built{};
        const week_clock clock{1'700'000'000, -60};
        HVX_FUZZ_CHECK(build_chunk(*model, chunk[1], clock, built) == chunk_status::ok);
        HVX_FUZZ_CHECK(built[0] == chunk[0] && built[1] == chunk[1]);
        std::unique_ptr<scheduler_model> again = model->clone();
        HVX_FUZZ_CHECK(read_chunk(again, built) == chunk_status::ok);
        HVX_FUZZ_CHECK(again->kind == model->kind);
        HVX_FUZZ_CHECK(again->slots == model->slots);
    }
    return 0;
}

// A recorder's answers to the link's reads: INQUIRY, then the info, clock,
// settings and schedule pages, as the recorder module reads them for one
// device-state record; then the record as the command-line tool reports it.
// Each answer is taken from the input as a control byte (bit 0: the
// transport fails, bit 1: CHECK CONDITION) and a length-prefixed data phase.
// Writes through the same request blocks must carry the page unchanged.

#include "platform/drive_view.h"
#include "setup_tool/cli/state_report.h"
#include "setup_tool/link/device_state_record.h"
#include "setup_tool/link/model_registry.h"
#include "setup_tool/link/recorder_pages.h"
#include "setup_tool/link/recorder_request.h"
#include "setup_tool/scheduler/scheduler_chunk.h"
#include "test_support/fuzz_check.h"

#include <algorithm>
#include <numeric>

using namespace hvx;
using namespace hvx::setup;

namespace {

class scripted_volume : public platform::Volume {
public:
    explicit scripted_volume(fuzz::input_reader& in) : in_(in) {}

    platform::ScsiResult pass_through(platform::ScsiCommand& command) override {
        HVX_FUZZ_CHECK(!command.cdb.empty() && command.cdb.size() <= 16);
        last_cdb = command.cdb;
        last_direction = command.direction;
        if (command.direction == platform::DataDirection::ToDevice)
            sent.assign(command.data.begin(), command.data.end());
        platform::ScsiResult result;
        const std::uint8_t control = in_.byte();
        if (control & 1)
            return result;  // transport failure
        result.transport = platform::TransportResult::Ok;
        if (control & 2) {
            result.status = platform::kStatusCheckCondition;
            auto sense = in_.sized_bytes();
            result.sense.assign(sense.begin(), sense.end());
        }
        if (command.direction == platform::DataDirection::FromDevice) {
            auto answer = in_.sized_bytes();
            const std::size_t n = std::min(answer.size(), command.data.size());
            std::copy_n(answer.begin(), n, command.data.begin());
            result.residual = command.data.size() - n;
        }
        return result;
    }
    std::optional<platform::DiskGeometry> geometry() override { return std::nullopt; }

    std::vector<std::uint8_t> last_cdb;
    platform::DataDirection last_direction = platform::DataDirection::None;
    std::vector<std::uint8_t> sent;

private:
    fuzz::input_reader& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input_reader in(data, size);
    scripted_volume volume(in);

    if (auto inquiry = query_inquiry(volume))
        is_recorder_identity(*inquiry);

    payload rec = make_record('E');
    read_recorder_page(volume, PAGE_INFO, 0, std::span(rec).subspan(record::info, info_page_size));
    std::array<std::uint8_t, clock_page_size> clock{};
    if (read_recorder_page(volume, PAGE_CLOCK, 0, clock)) {
        payload view(clock.begin(), clock.end());
        put_i64(rec, record::clock, std::int64_t(std::uint32_t(get_i32(view, 0))));
        put_i32(rec, record::zone, get_i32(view, 4));
        put_i32(rec, record::daylight, get_i32(view, 8));
    }
    read_recorder_page(volume, PAGE_SETTINGS, 0, std::span(rec).subspan(record::settings, settings_block_size));
    read_recorder_page(volume, PAGE_SCHEDULE, in.byte(), std::span(rec).subspan(record::chunk, chunk_page_size));
    HVX_FUZZ_CHECK(rec.size() == record::size && rec[record::letter] == 'E');

    // What the bridge makes of the record.
    recorder_data_model model;
    model.model_type = model_type_from_identifier(identifier_from_info_bytes(&rec[record::info + 1], 15));
    HVX_FUZZ_CHECK(model.model_type >= 0 && model.model_type < int(model_rows().size()));
    model.clock = get_i64(rec, record::clock);
    model.zone_offset = get_i32(rec, record::zone);
    std::copy_n(rec.begin() + record::settings, settings_block_size, model.settings_block.begin());
    if (!settle_schedule_for_model_type(model.schedule, model.model_type))
        read_chunk(model.schedule, std::span(rec).subspan(record::chunk, chunk_page_size));
    if (model.schedule)
        HVX_FUZZ_CHECK(model.schedule->kind == 2 || model.schedule->kind == 3);
    auto snapshot = cli::take_snapshot(model, 'E', rec);
    cli::state_text(snapshot);
    cli::state_json(snapshot);

    // A page written goes out as MODE SELECT with the page behind its headers.
    const std::size_t length = in.byte() % 64;
    std::vector<std::uint8_t> page(length);
    std::iota(page.begin(), page.end(), std::uint8_t(1));
    volume.sent.clear();
    const bool wrote = write_recorder_page(volume, PAGE_SETTINGS, page);
    if (length > recorder_request::data_length - 6) {
        HVX_FUZZ_CHECK(!wrote && volume.sent.empty());
    } else if (!volume.sent.empty()) {
        HVX_FUZZ_CHECK(volume.last_cdb[0] == 0x15 && volume.sent.size() == recorder_request::data_length);
        HVX_FUZZ_CHECK(volume.sent[0] == length + 6 && volume.sent[4] == PAGE_SETTINGS && volume.sent[5] == length);
        HVX_FUZZ_CHECK(std::equal(page.begin(), page.end(), volume.sent.begin() + 6));
    }
    return 0;
}

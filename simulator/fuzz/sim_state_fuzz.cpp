// The simulator's state files, of a recorder and of a player, on the same
// text. A state that is read writes back to a file that reads as the same
// state.

#include "simulator/player_state.h"
#include "simulator/recorder_state.h"
#include "test_support/fuzz_check.h"

using namespace hvx::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(hvx::fuzz::as_text(data, size));

    RecorderState recorder;
    if (!parse_state(text, recorder)) {
        RecorderState again;
        HVX_FUZZ_CHECK(!parse_state(recorder.to_text(), again));
        HVX_FUZZ_CHECK(again == recorder);
    }

    PlayerState player;
    if (!parse_player_state(text, player)) {
        PlayerState again;
        HVX_FUZZ_CHECK(!parse_player_state(player.to_text(), again));
        HVX_FUZZ_CHECK(again == player);
        check_layout(player);
    }
    return 0;
}

/*
 * Runs the program's note player on demand and passes its ticks on as divisors. The page pulls
 * them through the exported functions, which act on the PageSound held in current, and a wait in
 * the player suspends the program meanwhile. The chime goes another way, through a Sound of its
 * own with a recording driver.
 */
#include "web/page_sound.h"

#include "calc/completion_chime.h"

#include <emscripten.h>

#include <vector>

namespace antena {
namespace {

// Null when no sound is registered; the exported player functions then return 0.
PageSound* current = nullptr;

// The chime rendered offline: every wait for a place in the queue lets the player take its
// next ticks, as the audio callback would.
class RecordingDriver : public SoundDriver {
  public:
    explicit RecordingDriver(std::vector<std::uint16_t>& ticks) : ticks_(ticks) {}
    // Sound takes its driver when constructed, so the driver can learn of the Sound only
    // afterwards, and must before any wait.
    void bind(Sound& sound) { sound_ = &sound; }
    void playerStarted() override {}
    bool advanceWhileWaiting() override {
        ticks_.push_back(sound_->playerTick());
        return true;
    }

  private:
    std::vector<std::uint16_t>& ticks_;
    Sound* sound_ = nullptr;
};

} // namespace

// clang-format off
EM_JS(void, antena_player_started, (), { Module.page.audio.playerStarted(); });
EM_ASYNC_JS(void, antena_wait_player, (), { await Module.page.audio.waitForPlayer(); });
EM_ASYNC_JS(void, antena_sound_finish, (), { await Module.page.audio.finish(); });
// clang-format on

PageSound::PageSound(SoundListener* listener) : sound_(this, listener) {
    current = this;
}

PageSound::~PageSound() {
    // Leaves the pointer alone if a newer PageSound has already replaced this one.
    if (current == this) current = nullptr;
}

int PageSound::runTicks(int most, std::uint16_t* out) {
    int done = 0;
    while (done < most && sound_.playing()) out[done++] = sound_.playerTick();
    return done;
}

void PageSound::playerStarted() {
    antena_player_started();
}

bool PageSound::advanceWhileWaiting() {
    antena_wait_player();
    return true;
}

void PageSound::finish() {
    antena_sound_finish();
}

int chimeTickStream(std::uint16_t* out, int most) {
    std::vector<std::uint16_t> ticks;
    RecordingDriver driver(ticks);
    Sound sound(&driver);
    driver.bind(sound);
    ChimeCounters counters;
    // Ticks played during waits for queue space are recorded by the driver; the loop below adds
    // those still queued.
    playChime(sound, counters);
    while (sound.playing()) ticks.push_back(sound.playerTick());
    // Ticks beyond most are dropped, so out needs room for most entries at the utmost.
    const int n = std::min(most, static_cast<int>(ticks.size()));
    std::copy(ticks.begin(), ticks.begin() + n, out);
    return n;
}

} // namespace antena

extern "C" {

EMSCRIPTEN_KEEPALIVE int antena_player_ticks(int most, std::uint16_t* out) {
    return antena::current != nullptr ? antena::current->runTicks(most, out) : 0;
}

EMSCRIPTEN_KEEPALIVE int antena_player_playing() {
    return antena::current != nullptr && antena::current->sound().playing() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int antena_player_boundary() {
    return antena::current != nullptr ? static_cast<int>(antena::current->sound().ticksToBoundary())
                                      : 0;
}

EMSCRIPTEN_KEEPALIVE int antena_chime_ticks(std::uint16_t* out, int most) {
    return antena::chimeTickStream(out, most);
}
}
